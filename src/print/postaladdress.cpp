#include "print/postaladdress.h"
