/*
 * Builds the font that labels and envelopes are both measured and painted with, so a change here
 * shifts what fits and what is cut.
 */
#include "print/printfont.h"

#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace print {

QFont printFont(double points, bool bold) {
  QFont font;
  font.setFamilies({u"DejaVu Sans"_s, u"Liberation Sans"_s, u"Arial"_s, u"Symbola"_s});
  font.setStyleHint(QFont::SansSerif,
                    QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline | QFont::PreferNoShaping));
  font.setHintingPreference(QFont::PreferNoHinting);
  // Fractions count: fitting shrinks text in half points, 10 to 9.5, and points, unlike pixels,
  // scale with the device's resolution.
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace print
