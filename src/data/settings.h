#pragma once

#include <QString>

namespace data {

// The seven values the connection is configured from. Shipped values are
// compiled in; an optional brisvane.ini in the settings folder (the application
// folder, or the user's config folder for an installed program) may override
// the six that are not secret, under the group [Firebird] with keys named like
// the values, e.g.
//
//   [Firebird]
//   FirebirdDatabase=ADDRESSES.FDB
//
// The password never comes from a file: it is the environment variable
// ISC_PASSWORD (the convention of Firebird's own tools), empty when absent.
class Settings {
 public:
  static constexpr char fileName[] = "brisvane.ini";
  static constexpr char group[] = "Firebird";
  static constexpr char passwordVariable[] = "ISC_PASSWORD";

  // The shipped values and the password, with brisvane.ini in `folder`
  // applied where it exists. Throws std::runtime_error when the file exists but
  // cannot be read.
  static Settings load(const QString& folder);

  QString FirebirdDir() const { return m_firebirdDir; }
  QString FirebirdClient() const { return m_firebirdClient; }
  QString FirebirdProtocol() const { return m_firebirdProtocol; }
  QString FirebirdClientCodepage() const { return m_firebirdClientCodepage; }
  QString FirebirdPassword() const { return m_firebirdPassword; }
  QString FirebirdUser() const { return m_firebirdUser; }
  QString FirebirdDatabase() const { return m_firebirdDatabase; }

 private:
  QString m_firebirdDir = QStringLiteral("fb464");
#ifdef Q_OS_WIN
  QString m_firebirdClient = QStringLiteral("fbclient.dll");
#else
  QString m_firebirdClient = QStringLiteral("libfbclient.so");
#endif
  QString m_firebirdProtocol = QStringLiteral("firebird");
  QString m_firebirdClientCodepage = QStringLiteral("UTF8");
  QString m_firebirdPassword;
  QString m_firebirdUser = QStringLiteral("SYSDBA");
  QString m_firebirdDatabase = QStringLiteral("VIDURIVUVUZARI.FDB");
};

}  // namespace data
