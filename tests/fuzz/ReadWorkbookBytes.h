#pragma once
#include "workbooks/WorkbookReader.h"

#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// Runs the import's reader of one format over the bytes as a file, every row to the end; a
// corvane::Error is the reader refusing the file and ends the run quietly. For .xls, bytes that do
// not start as a compound file are read as the workbook stream inside one.
void readWorkbookBytes(WorkbookFormat format, const uint8_t* data, size_t size);

bool formatFromName(const char* name, WorkbookFormat* format);

}
