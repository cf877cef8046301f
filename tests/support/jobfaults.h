#pragma once

#include <QString>
#include <QTemporaryDir>

#include "platform/consolerunner.h"

namespace testsupport {

// A console whose program cannot be started: the job's script goes to a
// program that does not exist, as when the system's console is missing.
class UnstartableConsole : public platform::ConsoleRunner {
 public:
  void start(QProcess& process, const QString& script, const QByteArray& text) override;
};

// Makes a file at `path` impossible to write: a folder of that name stands in
// its place.
bool blockFile(const QString& path);

// A file system of its own, `bytes` large, mounted in a temporary folder for
// the life of the object; mounting needs the right to (root, as in the build
// container). fill() takes the free room to the last byte: the next write
// fails as on a full disk.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(qint64 bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return m_mounted; }
  QString path() const { return m_dir.path() + QStringLiteral("/"); }  // ends in "/"
  bool fill();

 private:
  QTemporaryDir m_dir;
  bool m_mounted = false;
};

}  // namespace testsupport
