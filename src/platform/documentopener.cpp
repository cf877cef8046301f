/*
 * Passes each request to one process-wide opener, held as a plain pointer that is not deleted
 * here.
 */
#include "platform/documentopener.h"

namespace platform {

namespace {

DocumentOpener* g_opener = nullptr;

}  // namespace

void OpenDocument(const QString& path) {
  if (g_opener) g_opener->openDocument(path);
}

DocumentOpener* setDocumentOpener(DocumentOpener* opener) {
  DocumentOpener* previous = g_opener;
  g_opener = opener;
  return previous;
}

}  // namespace platform
