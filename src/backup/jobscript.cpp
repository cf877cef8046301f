#include "backup/jobscript.h"

#include <QList>
#include <QStringList>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace backup {

namespace {

enum class Kind { EchoOff, Echo, Gbak, Pause };

struct Line {
  Kind kind;
  QString text;  // what an echo line shows
};

// The banner's lines, independent of the dialect. Lines [successBegin,
// successEnd) report a finished job and are shown only when gbak succeeded.
struct Banner {
  QList<Line> lines;
  qsizetype successBegin = 0;
  qsizetype successEnd = 0;
};

Banner bannerOf(const JobPlan& plan) {
  const QString stars = QString(59, u'*');
  const QString rule = QString(59, u'-');
  const auto echo = [](const QString& text) { return Line{Kind::Echo, text}; };
  QString spacedWord;
  for (const QChar c : plan.GbakCommand())
    spacedWord += (spacedWord.isEmpty() ? QString() : QStringLiteral(" ")) + c;

  Banner banner;
  banner.lines = {Line{Kind::EchoOff, {}},
                  echo(QStringLiteral(".")),
                  echo(stars),
                  echo(QString(23, u' ') + spacedWord),
                  echo(stars),
                  echo(QStringLiteral(".")),
                  Line{Kind::Gbak, {}},
                  echo(QStringLiteral("."))};
  banner.successBegin = banner.lines.size();
  if (plan.isRestore()) {
    banner.lines << echo(rule) << echo(plan.DatFile()) << echo(QStringLiteral("was renamed to "))
                 << echo(plan.OldFile()) << echo(rule) << echo(QStringLiteral("Restore from:"))
                 << echo(plan.BakFile()) << echo(QStringLiteral("Restore to:")) << echo(plan.DatFile())
                 << echo(rule);
  } else {
    banner.lines << echo(rule) << echo(plan.BakFile()) << echo(QStringLiteral("was created from "))
                 << echo(plan.DatFile()) << echo(rule);
  }
  banner.successEnd = banner.lines.size();
  const QString logNote = plan.CreateMonitorFile() ? QStringLiteral("   A Logfile FB") + plan.GbakCommand() +
                                                         QStringLiteral(".LOG was created!")
                                                   : QStringLiteral("   No Logfile was created!");
  banner.lines << echo(QStringLiteral(".")) << echo(rule) << echo(logNote) << echo(rule)
               << echo(QStringLiteral(".")) << echo(QStringLiteral(".")) << Line{Kind::Pause, {}};
  return banner;
}

// The failure line around a status placeholder the dialect fills in.
QString failureText(const JobPlan& plan, const QString& status) {
  return QStringLiteral("   ERROR: gbak failed with exit status ") + status + QStringLiteral(", the ") +
         plan.GbakCommand() + QStringLiteral(" was not completed!");
}

// ECHO prints the rest of its line after cmd.exe has parsed it.
QString escapeForEcho(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'%') {
      escaped += QStringLiteral("%%");
      continue;
    }
    if (QStringView(u"^&|<>()").contains(c)) escaped += u'^';
    escaped += c;
  }
  return escaped;
}

}  // namespace

QByteArray windowsJobScript(const JobPlan& plan) {
  if (plan.gbakLine().isEmpty()) return {};
  const Banner banner = bannerOf(plan);
  QStringList out;
  for (qsizetype i = 0; i < banner.lines.size(); ++i) {
    const Line& line = banner.lines.at(i);
    if (i == banner.successBegin) {
      out << QStringLiteral("IF %GBAKSTATUS% NEQ 0 ECHO ") + failureText(plan, QStringLiteral("%GBAKSTATUS%"))
          << QStringLiteral("IF %GBAKSTATUS% NEQ 0 GOTO GBAKTAIL");
    }
    if (i == banner.successEnd) out << QStringLiteral(":GBAKTAIL");
    switch (line.kind) {
      case Kind::EchoOff:
        out << QStringLiteral("ECHO OFF");
        break;
      case Kind::Echo:
        out << QStringLiteral("ECHO ") + escapeForEcho(line.text);
        break;
      case Kind::Gbak:
        // gbak asks on its input for another volume when the disk is full; the
        // user's keys must never answer it, so it reads the null device.
        out << plan.gbakLine() + QStringLiteral(" <NUL") << QStringLiteral("SET GBAKSTATUS=%ERRORLEVEL%");
        break;
      case Kind::Pause:
        out << QStringLiteral("PAUSE") << QStringLiteral("EXIT /B %GBAKSTATUS%");
        break;
    }
  }
  QByteArray bytes;
  for (const QString& line : out) bytes += line.toUtf8() + "\r\n";
  return bytes;
}

QByteArray posixJobScript(const JobPlan& plan) {
  if (plan.gbakLine().isEmpty()) return {};
  const Banner banner = bannerOf(plan);
  QStringList out;
  for (qsizetype i = 0; i < banner.lines.size(); ++i) {
    const Line& line = banner.lines.at(i);
    if (i == banner.successBegin) {
      out << QStringLiteral("if [ \"$GBAKSTATUS\" -ne 0 ]; then printf '") +
                 failureText(plan, QStringLiteral("%s")) + QStringLiteral("\\n' \"$GBAKSTATUS\"; else");
    }
    if (i == banner.successEnd) out << QStringLiteral("fi");
    switch (line.kind) {
      case Kind::EchoOff:
        // A shell echoes no commands, so there is nothing to switch off; the
        // interpreter line takes the place of ECHO OFF.
        out << QStringLiteral("#!/bin/sh");
        break;
      case Kind::Echo:
        out << QStringLiteral("printf '%s\\n' ") + quoteForScript(line.text, ScriptDialect::Posix);
        break;
      case Kind::Gbak:
        // Closing the console at the pause hangs the script up; it must still
        // end with gbak's status, so the job can tell a finished job from one
        // that was cut short.
        // Never the console's keys for gbak (see the Windows script).
        out << plan.gbakLine() + QStringLiteral(" </dev/null") << QStringLiteral("GBAKSTATUS=$?")
            << QStringLiteral("trap 'exit \"$GBAKSTATUS\"' HUP");
        break;
      case Kind::Pause:
        // The console feeds the child's input through a pipe, one key press at a
        // time and without a line end: read a single byte, which also returns at
        // the end of the input instead of waiting for a line.
        out << QStringLiteral(
                   "printf '%s' 'Press any key to continue . . . '; dd bs=1 count=1 >/dev/null 2>&1; echo")
            << QStringLiteral("exit \"$GBAKSTATUS\"");
        break;
    }
  }
  QByteArray bytes;
  for (const QString& line : out) bytes += line.toUtf8() + '\n';
  return bytes;
}

QByteArray jobScript(const JobPlan& plan) {
  return plan.dialect() == ScriptDialect::Windows ? windowsJobScript(plan) : posixJobScript(plan);
}

QByteArray toOemCodePage(const QByteArray& utf8Script) {
#ifdef Q_OS_WIN
  const QString text = QString::fromUtf8(utf8Script);
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  const int length = static_cast<int>(text.size());
  const UINT codePage = GetOEMCP();
  const int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
  QByteArray bytes(size, Qt::Uninitialized);
  WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
#else
  return utf8Script;
#endif
}

}  // namespace backup
