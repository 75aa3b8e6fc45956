// libFuzzer's entry point for one reader; CORVANE_FUZZ_FORMAT names it (xls, xlsx, csv).
#include "ReadWorkbookBytes.h"

#include <cstdlib>

#define CORVANE_STRING(x) #x
#define CORVANE_EXPAND(x) CORVANE_STRING(x)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static corvane::WorkbookFormat format = [] {
        corvane::WorkbookFormat f;
        if (!corvane::fuzz::formatFromName(CORVANE_EXPAND(CORVANE_FUZZ_FORMAT), &f))
            std::abort();
        return f;
    }();
    corvane::fuzz::readWorkbookBytes(format, data, size);
    return 0;
}
