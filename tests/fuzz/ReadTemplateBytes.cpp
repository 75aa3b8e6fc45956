/*
 * Wraps the input without copying it and hands it to the template reader under a .zip name.
 */
#include "ReadTemplateBytes.h"

#include "core/Error.h"
#include "shoptemplates/TemplateFile.h"

namespace corvane::fuzz {

void readTemplateBytes(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        corvane::readTemplateBytes(bytes, QStringLiteral("fuzz.zip"));
    } catch (const Error&) {}
}

}
