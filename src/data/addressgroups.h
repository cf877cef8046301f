#pragma once

#include <QString>
#include <QStringList>

// The groups an address belongs to, as names: kept apart from the database
// code, so the file readers that take groups from a card or a row (and the
// fuzz targets built from them) need nothing else of the data module.
namespace data {

// The longest name of a group, in characters (the column's length).
inline constexpr int kMaxGroupLength = 50;
// The most groups one address belongs to; more is a hostile file.
inline constexpr int kMaxGroupsPerAddress = 100;

// Group names as stored: trimmed, each once, none empty, none longer than a
// group name may be, in linguistic order.
QStringList normalizedGroups(const QStringList& groups);
// A list of groups as the user or a file writes it, separated by commas.
QStringList splitGroups(const QString& text);

}  // namespace data
