#include "recognition/AddressRecognizer.h"
