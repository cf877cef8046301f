#include "print/printdocument.h"
