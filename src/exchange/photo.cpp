/*
 * Turns the bytes of an encoded picture into a small JPEG or PNG and names the type of such bytes.
 * The checks run from cheap to costly: byte count, then the dimensions the reader reports, and
 * only then decoding, scaling and encoding. Each refusal takes the same way out, an empty array
 * plus a message if the caller passed a place for one.
 */
#include "exchange/photo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace exchange {

namespace {

// Bytes without this signature are named JPEG below, which fits what boundedPhoto returns, since
// it writes one of the two.
bool isPng(const QByteArray& data) { return data.startsWith("\x89PNG"); }

}  // namespace

QByteArray boundedPhoto(const QByteArray& data, QString* error) {
  auto refuse = [error](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  if (data.isEmpty()) return refuse(QCoreApplication::translate("exchange", "the photo is empty"));
  if (data.size() > kMaxPhotoInputBytes)
    return refuse(QCoreApplication::translate("exchange", "the photo has more than %1 MiB")
                      .arg(kMaxPhotoInputBytes / (1024 * 1024)));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty())
    return refuse(QCoreApplication::translate("exchange", "the photo is not a picture this program reads"));
  // Widened before multiplying: 60000 × 40000 is 2.4 billion, more than a 32-bit int holds.
  if (qint64(size.width()) * size.height() > kMaxPhotoInputPixels)
    return refuse(
        QCoreApplication::translate("exchange", "the photo has %1 × %2 pixels, more than it may have")
            .arg(size.width())
            .arg(size.height()));
  // Formats that can decode at a smaller size (JPEG) then never hold the
  // full picture in memory.
  const QSize target = size.scaled(QSize(kMaxPhotoSide, kMaxPhotoSide), Qt::KeepAspectRatio);
  // size() is the stored size, before setAutoTransform turns the picture. The limit is the same
  // for both sides, so 512 × 384 turned to 384 × 512 still fits.
  if (size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide) reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull())
    return refuse(QCoreApplication::translate("exchange", "the photo is not a picture this program reads"));
  if (image.width() > kMaxPhotoSide || image.height() > kMaxPhotoSide)
    image = image.scaled(kMaxPhotoSide, kMaxPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer outBuffer(&out);
  outBuffer.open(QIODevice::WriteOnly);
  // Asks about the pixel format, not the pixels: a fully opaque picture with an alpha channel is
  // written as PNG too.
  const bool png = image.hasAlphaChannel();
  QImageWriter writer(&outBuffer, png ? "png" : "jpeg");
  if (!png) writer.setQuality(85);
  if (!writer.write(png ? image : image.convertToFormat(QImage::Format_RGB32)))
    return refuse(QCoreApplication::translate("exchange", "the photo could not be stored: %1")
                      .arg(writer.errorString()));
  return out;
}

QString photoMimeType(const QByteArray& data) {
  return isPng(data) ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

QString photoShortType(const QByteArray& data) {
  return isPng(data) ? QStringLiteral("PNG") : QStringLiteral("JPEG");
}

}  // namespace exchange
