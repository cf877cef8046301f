#include "sync/cardtext.h"
