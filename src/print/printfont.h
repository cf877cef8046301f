#pragma once

#include <QFont>

namespace print {

// The face of everything printed: a sans font every desktop has, then
// Symbola for emoji and symbols (an outline font, so a PDF keeps them as
// text, where a colour emoji font would make pictures of them). Unhinted, so
// a text is as wide at 96 dpi as at 1200 and a layout holds on every device;
// unshaped, so "ff" or "fi" are printed as their letters, not as ligature
// glyphs that a reader of the PDF takes for other characters.
QFont printFont(double points, bool bold = false);

}  // namespace print
