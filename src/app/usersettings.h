#pragma once

#include <QString>

// The user's own settings of the window (column widths, sort order), kept by
// QSettings under the organisation and program names.

// The organisation the settings are kept under: the program's own name, so
// that they lie in the program's folder of the user's config folder.
void SetOrganisation();

// Builds that set no organisation kept the settings under Qt's placeholder
// "Unknown Organization". Moves that file to where the settings are kept now,
// once: a file already there is newer and is never replaced. Returns whether
// a file was moved.
bool MoveUserSettingsFromOldPlace();
