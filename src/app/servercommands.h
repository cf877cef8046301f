#pragma once

#include <QString>
#include <functional>

class QAction;
class QWidget;
class FeatureHost;

// The commands for a database on a Firebird server, in the window's File menu:
// create the database there, and back it up to or restore it from a file on
// this computer. Returns the command that creates the database on the server;
// all of them are enabled only while brisvane.ini names a server database.
QAction* installServerCommands(FeatureHost& host);

// Asks which file on this computer a backup goes to (`forBackup`) or a
// restore comes from; empty when the user declines. The program asks with a
// file dialog; tests answer in its place. Returns the one installed before.
using LocalBackupFileChooser = std::function<QString(QWidget* parent, bool forBackup)>;
LocalBackupFileChooser setLocalBackupFileChooser(LocalBackupFileChooser chooser);
