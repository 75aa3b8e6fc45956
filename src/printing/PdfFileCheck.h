#pragma once
#include <QString>

namespace corvane {

// Qt's PDF writer does not report failed writes, so a finished file must end with its end marker
// and is opened with qpdf, which must find its trailer and cross-reference table and, without
// reconstructing anything, every object where the table says it begins. A write cut short by a full disk, or with a
// hole in it, fails this.
bool pdfFileWhole(const QString& fileName);

}
