#include "print/listdocument.h"
