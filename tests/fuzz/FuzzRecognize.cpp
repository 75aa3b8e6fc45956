// libFuzzer target: any bytes, read as UTF-8 the way the recognize command and the pages pass
// text, must split without a crash, a hang or a result longer than the text.
#include "recognition/AddressRecognizer.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const corvane::RecognizedAddress found = corvane::recognizeAddress(text);
    // The address may gain the province and city the text left out, never more than that.
    if (found.name.size() > text.size() || found.address.size() > text.size() + 40)
        std::abort();
    return 0;
}
