// libFuzzer target: a font's layout tables come from whatever face the clerk chose. The first byte
// picks the table (GDEF, GSUB or GPOS), the rest is its content: read without a crash or a read
// past its end, refused or answered.
#include "typesetting/PlainCharacters.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray table(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::vector<bool> marks(65536);
    std::vector<bool> glyphs;
    switch (data[0] % 3) {
    case 0: corvane::PlainCharacters::markGlyphs(table, marks); break;
    default: corvane::PlainCharacters::touchedGlyphs(table, data[0] % 3 == 2, marks, glyphs); break;
    }
    return 0;
}
