#pragma once

#include <QByteArray>

#include "backup/jobplan.h"

namespace backup {

// The script the job writes and runs in a console: a banner, the gbak line, a
// report of what was done and a final pause. It keeps gbak's exit status, shows
// the report only when gbak succeeded and a failure line otherwise, and ends with
// that status after the pause. Empty for a refused plan (no gbak line).

// RESTORE.BAT / BACKUP.BAT for cmd.exe: every line ends in CR LF, no byte-order
// mark, UTF-8 (see toOemCodePage).
QByteArray windowsJobScript(const JobPlan& plan);

// RESTORE.sh / BACKUP.sh for /bin/sh: LF line ends, UTF-8.
QByteArray posixJobScript(const JobPlan& plan);

// The script in the plan's own dialect.
QByteArray jobScript(const JobPlan& plan);

// cmd.exe reads a batch file in the console's OEM code page, not in UTF-8; this
// converts a Windows script before it is written, so non-ASCII paths survive.
// Outside Windows it returns the bytes unchanged.
QByteArray toOemCodePage(const QByteArray& utf8Script);

}  // namespace backup
