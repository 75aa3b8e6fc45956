#include "recognition/AddressRecognizer.h"
#include "workbooks/WorkbookReader.h"
