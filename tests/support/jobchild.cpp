// The program's data module and a restore in a process of their own, killed on
// request at a chosen step (see killpoint.h).
//
// A process killed while it holds a mutex of the engine's shared memory (taken
// briefly when it attaches, creates or detaches) leaves that memory locked for
// every later process on the machine, so each kill lands where no engine call
// of a killed process is under way.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "backup/backuprestore.h"
#include "platform/consolerunner.h"
#include "data/quorinbrmaindata.h"

namespace {

// Kills this process and everything it started: the job script and gbak are in
// its process group.
[[noreturn]] void killEverything() {
  ::kill(0, SIGKILL);
  for (;;) ::pause();
}

// The field of stat after the command name, by 0-based position.
QByteArray statField(pid_t pid, int field) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray stat = file.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.value(field);
}

QByteArray commandOf(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

pid_t gbakOfThisGroup() {
  const QByteArray group = QByteArray::number(::getpgrp());
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (number && commandOf(pid) == "gbak" && statField(pid, 2) == group) return pid;
  }
  return 0;
}

// Whether a thread of `pid` owns the mutex of one of the engine's shared
// memory files: it stands at the same place in each, after a 16-byte header,
// and glibc keeps the owner's thread id 8 bytes into it.
bool holdsSharedMutex(pid_t pid) {
  QSet<int> threads;
  for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs))
    threads.insert(task.toInt());
  // The engine's lock folder: FIREBIRD_LOCK, else its default in the temporary folder.
  const QString lockFolder =
      qEnvironmentVariable("FIREBIRD_LOCK", QDir::tempPath() + QStringLiteral("/firebird"));
  for (const QFileInfo& info : QDir(lockFolder).entryInfoList(QDir::Files)) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(32);
    if (head.size() < 32) continue;
    int owner = 0;
    std::memcpy(&owner, head.constData() + 24, sizeof owner);
    if (owner != 0 && threads.contains(owner)) return true;
  }
  return false;
}

// Stops gbak, and kills it with everything else when it holds no shared
// mutex; otherwise lets it go on, to try again a moment later.
bool killGbakSafely() {
  const pid_t gbak = gbakOfThisGroup();
  if (gbak == 0) return false;
  ::kill(gbak, SIGSTOP);
  while (statField(gbak, 0) != "T" && statField(gbak, 0) != "t") {
  }
  if (!holdsSharedMutex(gbak)) killEverything();
  ::kill(gbak, SIGCONT);
  return false;
}

// Runs the job script without a window and kills at the step.
class KillingConsole : public platform::ConsoleRunner {
 public:
  KillingConsole(QString step, QString database) : m_step(std::move(step)), m_database(std::move(database)) {}

  void start(QProcess& process, const QString& script, const QByteArray& text) override {
    if (m_step == u"before-gbak") killEverything();
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(platform::shellArguments(script, text));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, &process, [this, &process] {
      const QByteArray output = process.readAll();
      std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
      m_output += output;
      if (m_output.endsWith("Press any key to continue . . . ")) {
        if (m_step == u"after-gbak") killEverything();
        process.write(" ");
      }
    });
    if (m_step == u"during-gbak") {
      // The database was moved aside: a file at its name is the one gbak is
      // building.
      QObject::connect(&m_watch, &QTimer::timeout, [this] {
        if (QFileInfo::exists(m_database)) killGbakSafely();
      });
      m_watch.start(0);
    }
    process.start();
  }

 private:
  QString m_step;
  QString m_database;
  QByteArray m_output;
  QTimer m_watch;
};

}  // namespace

int main(int argc, char** argv) {
  // Its own process group, so that killing everything spares the test.
  ::setpgid(0, 0);
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 3) return 2;
  const QString folder = arguments.at(2);
  const QString& mode = arguments.at(1);

  if (mode == u"create-killed") {
    // A first start killed while the database is being built: when the trigger
    // script connects, after the schema and seed rows went in. The database
    // is created by hand so that the count of connects can start first; the
    // placeholder keeps the constructor from creating it.
    const QString database = folder + QStringLiteral("/VIDURIVUVUZARI.FDB");
    QFile placeholder(database);
    if (!placeholder.open(QIODevice::WriteOnly)) return 3;
    placeholder.close();
    TQuorinBRDataModule module(folder);
    QFile::remove(database);
    int connects = 0;
    QObject::connect(module.ZConnectionMain, &db::Connection::afterConnect, [&connects] {
      if (++connects == 3) killEverything();
    });
    module.CreateDatabase(*module.ZConnectionMain);
    return 4;
  }

  TQuorinBRDataModule module(folder);
  if (mode == u"restore" && arguments.size() == 4) {
    KillingConsole console(arguments.at(3), module.ZConnectionMain->Database());
    platform::setConsoleRunner(&console);
    module.ZConnectionMain->Connect();
    backup::DBBackupRestoreEmb(QStringLiteral("Restore"), *module.ZConnectionMain, QString(), false);
    platform::setConsoleRunner(nullptr);
  }
  return 0;
}
