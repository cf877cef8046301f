#pragma once

#include <QByteArray>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace db {

// A reply of the server's service manager that does not hold together: an item
// runs past the end of the buffer, or an item is unknown.
class ServiceReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one answer of the service manager carried, every length checked against
// the bytes that really came.
struct ServiceReply {
  // gbak's text, one entry per line item; an empty entry is how the server
  // says that the output has ended.
  std::vector<QByteArray> lines;
  // Backup bytes streamed to us.
  QByteArray data;
  // How many bytes of the backup file the server wants next; 0: none.
  unsigned stdinWanted = 0;
  // The answer did not fit; the rest comes with the next one.
  bool truncated = false;
  // The server had nothing yet and answered because the time was up.
  bool waiting = false;

  bool hasText() const;
};

// Reads `size` bytes of a reply buffer up to its end item. Nothing is read
// outside the buffer, whatever the lengths in it claim; a reply that does not
// hold together is a ServiceReplyError.
ServiceReply parseServiceReply(const unsigned char* reply, std::size_t size);

}  // namespace db
