#include "print/labelsheet.h"
