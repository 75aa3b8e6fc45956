// libFuzzer's entry point for order reports.
#include "ReadOrderBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::readOrderBytes(data, size);
    return 0;
}
