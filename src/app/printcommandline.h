#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

// --print-pdf: the addresses to a PDF without a window.

// Whether `layout` names a layout as --layout takes it ("list",
// "labels:SHEET", "envelope:FORMAT").
bool IsPrintLayout(const QString& layout);
// Every name --layout takes.
QStringList PrintLayoutNames();

// Writes every address (or those a find for `find` shows, in its order) to
// the PDF at `path` in `layout` (the list when empty), with the sender's
// settings the window saved. Returns how many addresses it printed; throws
// an error naming the file when it cannot be written, or saying what is wrong
// with the user's own label sheet.
qsizetype PrintAddressesToPdf(db::Connection& connection, const QString& path, const QString& layout,
                              const std::optional<QString>& find,
                              const std::function<void(double done)>& progress);
