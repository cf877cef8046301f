#pragma once

#include "platform/documentopener.h"

namespace platform {

// Opens a document with the desktop's associated program.
class DesktopDocumentOpener : public DocumentOpener {
 public:
  void openDocument(const QString& path) override;
};

}  // namespace platform
