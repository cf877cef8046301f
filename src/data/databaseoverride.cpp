/*
 * Keeps one path for the whole process, made absolute when set, so a later change of current
 * folder cannot redirect it.
 */
#include "databaseoverride.h"

#include <QDir>
#include <QFileInfo>

namespace data {

namespace {
QString& overridePath() {
  static QString path;
  return path;
}
}  // namespace

void setDatabaseOverride(const QString& path) {
  overridePath() = path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString databaseOverride() { return overridePath(); }

}  // namespace data
