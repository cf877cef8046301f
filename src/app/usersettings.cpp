#include "app/usersettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

void SetOrganisation() {
  QCoreApplication::setOrganizationName(u"Brisvane"_s);
  QCoreApplication::setOrganizationDomain(u"brisvane.org"_s);
}

bool MoveUserSettingsFromOldPlace() {
  const QString now = QSettings().fileName();
  const QString before = QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Unknown Organization"_s,
                                   QCoreApplication::applicationName())
                             .fileName();
  if (before == now || !QFileInfo(before).isFile() || QFileInfo::exists(now)) return false;
  if (!QDir().mkpath(QFileInfo(now).absolutePath()) || !QFile::rename(before, now)) {
    // The old file stays where it is, and the next start tries again.
    qWarning("The settings file %s cannot be moved to %s.", qPrintable(QDir::toNativeSeparators(before)),
             qPrintable(QDir::toNativeSeparators(now)));
    return false;
  }
  // The placeholder's folder goes when nothing else is left in it.
  QDir().rmdir(QFileInfo(before).absolutePath());
  return true;
}
