#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// Reads the bytes as a stored parcel of the print log, as a damaged or hostile book may hold it:
// the first line is the ids stored beside it; after "json:" the rest is compressed first, so that
// fuzzing reaches the entries' own text as well as the compressed stream. Aborts when what is
// read does not match the ids.
void readParcelBytes(const uint8_t* data, size_t size);

}
