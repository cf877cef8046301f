#include "desktopdocumentopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void DesktopDocumentOpener::openDocument(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
