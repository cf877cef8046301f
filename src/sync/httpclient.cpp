#include "sync/httpclient.h"
