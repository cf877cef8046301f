#pragma once

#include <QString>

namespace bench {

struct Context;

// Single measurements on the address dataset of a data module made afresh
// over `database`: a file for the embedded engine, or a server's name for one
// ("host/port:path").

// Opens the dataset and reads the values of its first 50 rows, as a grid's
// first screen does; returns the seconds for one such open (mean of 100).
// The close before the next open is timed with it or not: a grid keeps its
// cursor open, but through a server closing it waits for the rest of the
// batch of rows the client asked for.
enum class Closing { Timed, Untimed };
double firstScreen(const Context& context, const QString& database, Closing closing);

// Edits ADRESSLINE2 of the address on row 100 (or the last row of a smaller
// table) and posts; the post refreshes the row by its key. Returns seconds per
// post (mean of 20); the original value is posted back afterwards.
double postAndRefresh(const Context& context, const QString& database);

}  // namespace bench
