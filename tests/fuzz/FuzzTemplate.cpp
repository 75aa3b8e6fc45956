// libFuzzer's entry point for the template file reader.
#include "ReadTemplateBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::readTemplateBytes(data, size);
    return 0;
}
