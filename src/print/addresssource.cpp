#include "print/addresssource.h"
