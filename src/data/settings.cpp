/*
 * Builds the settings in layers: compiled-in defaults, then the password from the environment,
 * then the keys present in the ini file. The password has no override call, so an entry for it in
 * the file has no effect.
 */
#include "data/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <stdexcept>

namespace data {

namespace {

// QSettings reads an unquoted value holding a comma as a list; put it back
// together rather than lose it.
QString textOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  return value.toString();
}

void applyOverride(QSettings& file, const char* key, QString& value) {
  const QString name = QString::fromLatin1(key);
  // A key present with no value still counts: it replaces the default with an empty text.
  if (file.contains(name)) value = textOf(file.value(name));
}

}  // namespace

Settings Settings::load(const QString& folder) {
  Settings s;
  s.m_firebirdPassword = qEnvironmentVariable(passwordVariable);

  const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
  if (!QFileInfo(path).isFile()) return s;
  QSettings file(path, QSettings::IniFormat);
  file.beginGroup(QString::fromLatin1(group));
  applyOverride(file, "FirebirdDir", s.m_firebirdDir);
  applyOverride(file, "FirebirdClient", s.m_firebirdClient);
  applyOverride(file, "FirebirdProtocol", s.m_firebirdProtocol);
  applyOverride(file, "FirebirdClientCodepage", s.m_firebirdClientCodepage);
  applyOverride(file, "FirebirdUser", s.m_firebirdUser);
  applyOverride(file, "FirebirdDatabase", s.m_firebirdDatabase);
  file.endGroup();
  // QSettings records a read or format error instead of throwing, so unchecked, a broken file
  // would pass for one without overrides.
  if (file.status() != QSettings::NoError) {
    throw std::runtime_error("The settings file " + QDir::toNativeSeparators(path).toStdString() +
                             " cannot be read.");
  }
  return s;
}

}  // namespace data
