#include <QCollator>
#include <algorithm>

#include "data/addressextras.h"

// Kept apart from the database code, so the file readers that take groups
// from a card or a row need nothing else of it.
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
  return out.mid(0, kMaxGroupsPerAddress);
}

QStringList splitGroups(const QString& text) { return normalizedGroups(text.split(u',')); }

}  // namespace data
