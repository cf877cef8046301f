#pragma once

#include <QString>

namespace data {

// Where the program keeps its files for one run.
//
// Portable: the folder of the executable is writable, so the database, the job
// scripts and brisvane.ini lie beside the executable, as they always have.
//
// Installed: the folder is not writable (a system-wide install under /usr), or
// it holds the marker file that an install puts there, so that even root never
// writes into an installed program's folder. Each user then gets the database
// and the job scripts in their own data folder (e.g. ~/.local/share/Brisvane)
// and brisvane.ini is read from their own config folder (e.g.
// ~/.config/Brisvane).
//
// The client folder stays in the application folder in both modes.
class DataFolders {
 public:
  enum class Mode { Portable, Installed };

  // The marker an install leaves in the application folder.
  static constexpr char installedMarker[] = "brisvane.installed";
  // The folder for the embedded engine's lock files, inside the database's folder.
  static constexpr char lockFolderName[] = ".firebird-lock";

  // Decides the mode for the application folder `applicationFolder` and the
  // folders that follow from it. The user's folders come from the application
  // name (QStandardPaths), so it must be set before.
  static DataFolders resolve(const QString& applicationFolder);

  Mode mode() const { return m_mode; }
  // Each ends in the platform's folder separator.
  QString applicationFolder() const { return m_applicationFolder; }
  QString dataFolder() const { return m_dataFolder; }
  QString configFolder() const { return m_configFolder; }

  // The database file for the configured name `firebirdDatabase`: the run's
  // database override when there is one, an absolute name as it stands,
  // otherwise the name in the data folder.
  QString databasePath(const QString& firebirdDatabase) const;

  // The lock folder for `database`: in the folder that really holds the file,
  // so that every process that opens it (other users' copies of a shared
  // portable folder, gbak) meets the same locks, while users with databases of
  // their own never share a lock folder. A name that is not a local path (a
  // server's) gets the data folder's.
  QString lockFolderFor(const QString& database) const;

  // Creates the data folder when it is missing, and the lock folder of
  // `database` (never writable by the world), then points the embedded engine
  // there (FIREBIRD_LOCK) unless the environment already names a lock folder,
  // which the connection then links to this one. Must run before the client
  // library is loaded, which reads the variable once. Throws
  // std::runtime_error when a folder cannot be made.
  void prepare(const QString& database) const;

 private:
  Mode m_mode = Mode::Portable;
  QString m_applicationFolder;
  QString m_dataFolder;
  QString m_configFolder;
};

// The database a run was told to use instead of the configured one (the
// command line). Set before the data module is created; an empty path clears
// it. A relative path is taken from the current folder.
void setDatabaseOverride(const QString& path);
QString databaseOverride();

}  // namespace data
