#pragma once

#include <QString>
#include <optional>

namespace backup {

// What a job does. The mode word ("Backup", "Restore") says it by its first
// letter; it is read once where the word comes in, and the kind travels on.
enum class JobKind { Backup, Restore };

// "B…" is a backup and "R…" a restore, in either case; any other word, or an
// empty one, is neither.
std::optional<JobKind> jobKindOf(const QString& WhatToDo);

}  // namespace backup
