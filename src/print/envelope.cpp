#include "print/envelope.h"
