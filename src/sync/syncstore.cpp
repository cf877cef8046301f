#include "sync/syncstore.h"
