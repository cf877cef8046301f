#include "sync/syncpassword.h"
