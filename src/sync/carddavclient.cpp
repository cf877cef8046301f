#include "sync/carddavclient.h"
