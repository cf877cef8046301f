#include "print/sheetdocuments.h"
