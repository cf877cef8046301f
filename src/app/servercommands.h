#pragma once

class QAction;
class TBVFormMain;

// The commands for a database on a Firebird server, in the window's File menu.
// Returns the command that creates the database on the server; it is enabled
// only while brisvane.ini names a server database.
QAction* installServerCommands(TBVFormMain& window);
