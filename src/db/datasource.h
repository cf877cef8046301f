#pragma once

// A DataSource and its dataset name each other (a DataSource passes on its
// dataset's notices; a detail dataset follows its master's DataSource), so
// both are declared in db/query.h, with what the dataset asks of a DataSource
// defined there. Widgets that bind to a source include this header.
#include "db/query.h"
