#include "platform/desktopdocumentopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void DesktopDocumentOpener::openDocument(const QString& path) {
  // A contact is opened by its address (mailto:, tel:), a file by its path.
  for (const char* scheme : {"mailto:", "tel:"}) {
    if (path.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
      QDesktopServices::openUrl(QUrl(path));
      return;
    }
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
