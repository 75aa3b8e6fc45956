#include "book/List.h"
