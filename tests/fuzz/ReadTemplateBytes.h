#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// Reads the bytes as a template file; a corvane::Error is the reader refusing it.
void readTemplateBytes(const uint8_t* data, size_t size);

}
