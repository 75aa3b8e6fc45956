#include "book/Connection.h"
