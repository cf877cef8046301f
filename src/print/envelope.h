#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace print {

// An envelope format printed in landscape, lengths in millimetres from the
// envelope's top left corner: where the recipient's address goes (the window
// of a window envelope, or the address field of a plain one) and the line of
// the sender above it.
struct Envelope {
  QString name;  // "DL", "C6", "C5"; what --layout envelope:NAME takes
  QSizeF size;   // width × height, landscape
  QRectF addressField;
  QRectF senderLine;
};

QList<Envelope> envelopes();
std::optional<Envelope> findEnvelope(const QString& name);

}  // namespace print
