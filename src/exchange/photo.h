#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

// The longest side a stored photo has; a larger picture is scaled down.
inline constexpr int kMaxPhotoSide = 512;
// The most bytes an encoded picture may have before it is looked at, and the
// most pixels it may have: beyond either it is refused unread.
inline constexpr qsizetype kMaxPhotoInputBytes = 10 * 1024 * 1024;
inline constexpr qint64 kMaxPhotoInputPixels = 40LL * 1000 * 1000;

// A picture made fit to keep: decoded, scaled so that neither side exceeds
// kMaxPhotoSide (aspect ratio kept; a smaller one keeps its size), and
// written again as JPEG, or PNG when it has transparency. The original bytes
// are never kept. Empty, with `error` set, for data that is no picture this
// program reads or that is too large to look at.
QByteArray boundedPhoto(const QByteArray& data, QString* error = nullptr);

// "image/jpeg" or "image/png" by the bytes' signature, and as vCard 2.1 and
// 3.0 name it ("JPEG", "PNG").
QString photoMimeType(const QByteArray& data);
QString photoShortType(const QByteArray& data);

}  // namespace exchange
