// libFuzzer's entry point for a stored parcel of the print log.
#include "ReadParcelBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::readParcelBytes(data, size);
    return 0;
}
