// The program's data module and a restore in a process of their own, killed on
// request at a chosen step of the restore (see killpoint.h).
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "backuprestore.h"
#include "consolerunner.h"
#include "quorinbrmaindata.h"

namespace {

// Kills this process and everything it started: the job script and gbak are in
// its process group.
[[noreturn]] void killEverything() {
  ::kill(0, SIGKILL);
  for (;;) ::pause();
}

// Runs the job script without a window and kills at the step.
class KillingConsole : public platform::ConsoleRunner {
 public:
  KillingConsole(QString step, QString database) : m_step(std::move(step)), m_database(std::move(database)) {}

  void start(QProcess& process, const QString& script) override {
    if (m_step == u"before-gbak") killEverything();
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({script});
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
      // The database was moved aside: the file that appears at its name is the
      // one gbak has begun to build.
      QObject::connect(&m_watch, &QTimer::timeout, [this] {
        if (QFileInfo::exists(m_database)) killEverything();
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
  TQuorinBRDataModule module(arguments.at(2));
  if (arguments.at(1) == u"restore" && arguments.size() == 4) {
    KillingConsole console(arguments.at(3), module.ZConnectionMain->Database());
    platform::setConsoleRunner(&console);
    module.ZConnectionMain->Connect();
    backup::DBBackupRestoreEmb(QStringLiteral("Restore"), *module.ZConnectionMain, QString(), false);
    platform::setConsoleRunner(nullptr);
  }
  return 0;
}
