#pragma once

// A DataSource and its dataset name each other (a DataSource passes on its
// dataset's notices; a detail dataset follows its master's DataSource), so
// both are declared in one header. Widgets that bind to a source include this.
#include "db/query.h"
