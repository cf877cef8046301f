#pragma once

#include <QString>

namespace platform {

// Opens a file with the program associated with its type. The program installs
// the desktop's opener; tests install a recorder. Without one nothing opens.
class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  virtual void openDocument(const QString& path) = 0;
};

// Opens `path` through the installed opener; the result is not reported.
void OpenDocument(const QString& path);

// Installs an opener (nullptr: none) and returns the one installed before.
DocumentOpener* setDocumentOpener(DocumentOpener* opener);

}  // namespace platform
