#include "workbooks/WorkbookReader.h"
