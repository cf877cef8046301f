#include "print/envelope.h"

using namespace Qt::StringLiterals;

namespace print {

namespace {

// A window envelope's window is 90 × 45 mm, 20 mm from the left edge. A
// letter folded for it shows its address field there: a zone of 17.7 mm for
// notes whose last line is the sender's, then 27.3 mm for the recipient. The
// text starts 5 mm inside the window so that the letter may shift in the
// envelope. A plain envelope takes the address at the same place, so that
// both kinds of envelope look alike and the post's reader finds it where it
// looks first.
constexpr double kWindowLeft = 20;
constexpr double kWindowWidth = 90;
constexpr double kWindowHeight = 45;
constexpr double kNotesZone = 17.7;
constexpr double kTextIndent = 5;
constexpr double kSenderLineHeight = 4;

Envelope withWindowAt(const QString& name, QSizeF size, double windowTop) {
  Envelope e;
  e.name = name;
  e.size = size;
  const double textWidth = kWindowWidth - kTextIndent;
  e.addressField =
      QRectF(kWindowLeft + kTextIndent, windowTop + kNotesZone, textWidth, kWindowHeight - kNotesZone);
  e.senderLine = QRectF(kWindowLeft + kTextIndent, windowTop + kNotesZone - kSenderLineHeight, textWidth,
                        kSenderLineHeight);
  return e;
}

}  // namespace

QList<Envelope> envelopes() {
  // DL and C6 take a letter folded twice: the window sits 15 mm above the
  // bottom edge. C5 takes it folded once, its upper half showing: the window
  // sits 50 mm below the top edge, where the letter's address field lands
  // (45 mm from the letter's top, which rests a few millimetres below the
  // envelope's).
  constexpr double kBottomGap = 15;
  return {
      withWindowAt(u"DL"_s, {220, 110}, 110 - kBottomGap - kWindowHeight),
      withWindowAt(u"C6"_s, {162, 114}, 114 - kBottomGap - kWindowHeight),
      withWindowAt(u"C5"_s, {229, 162}, 50),
  };
}

std::optional<Envelope> findEnvelope(const QString& name) {
  const QString wanted = name.trimmed();
  for (const Envelope& e : envelopes())
    if (e.name.compare(wanted, Qt::CaseInsensitive) == 0) return e;
  return std::nullopt;
}

}  // namespace print
