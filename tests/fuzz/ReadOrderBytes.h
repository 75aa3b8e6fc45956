#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// Reads the bytes as an order report (whatever workbook format they sniff as): the first rows as
// the mapping dialog shows them, then the whole report twice, with the columns its header names
// and with every field given to some column. Aborts when the parcels do not account for every
// order read.
void readOrderBytes(const uint8_t* data, size_t size);

}
