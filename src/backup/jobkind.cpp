/*
 * Turns a mode word into a job kind by its first character alone, so "bring" gives Backup.
 */
#include "backup/jobkind.h"

namespace backup {

std::optional<JobKind> jobKindOf(const QString& WhatToDo) {
  // front() below requires a non-empty string.
  if (WhatToDo.isEmpty()) return std::nullopt;
  switch (WhatToDo.front().unicode()) {
    case u'B':
    case u'b':
      return JobKind::Backup;
    case u'R':
    case u'r':
      return JobKind::Restore;
    default:
      return std::nullopt;
  }
}

}  // namespace backup
