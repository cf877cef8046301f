/*
 * Turns loose group names into one sorted list without repeats, so that lists put together in
 * different ways can be compared directly.
 */
#include "data/addressgroups.h"

#include <QCollator>
#include <algorithm>

namespace data {

QStringList normalizedGroups(const QStringList& groups) {
  QStringList out;
  for (const QString& g : groups) {
    const QString name = g.simplified().left(kMaxGroupLength);
    if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  QCollator collator;
  std::sort(out.begin(), out.end(),
            [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  // Cut after sorting, so the names last in order drop out.
  return out.mid(0, kMaxGroupsPerAddress);
}

QStringList splitGroups(const QString& text) { return normalizedGroups(text.split(u',')); }

}  // namespace data
