/*
 * Hands a local path, as a file URL, to the desktop's default application.
 */
#include "desktopdocumentopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace backup {

void DesktopDocumentOpener::openDocument(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace backup
