#include "db/servicereply.h"

#include <ibase.h>
#include <QCoreApplication>

namespace db {

namespace {

// The texts end up in the backup's messages and keep the context they are
// translated under there.
[[noreturn]] void malformed(const QString& why) { throw ServiceReplyError(why.toStdString()); }

// Reads little-endian numbers and byte runs from the reply, never past its end.
class Reader {
 public:
  Reader(const unsigned char* begin, std::size_t size) : m_p(begin), m_end(begin + size) {}

  bool atEnd() const { return m_p == m_end; }
  unsigned char byte() {
    need(1);
    return *m_p++;
  }
  unsigned number(int bytes) {
    need(static_cast<std::size_t>(bytes));
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | m_p[i];
    m_p += bytes;
    return value;
  }
  QByteArray bytes(std::size_t count) {
    need(count);
    QByteArray out(reinterpret_cast<const char*>(m_p), static_cast<qsizetype>(count));
    m_p += count;
    return out;
  }

 private:
  void need(std::size_t count) const {
    if (static_cast<std::size_t>(m_end - m_p) < count)
      malformed(QCoreApplication::translate(
          "backup::ServerBackupRestore",
          "The server's service manager sent a reply that ends in the middle of an item."));
  }

  const unsigned char* m_p;
  const unsigned char* m_end;
};

}  // namespace

bool ServiceReply::hasText() const {
  for (const QByteArray& line : lines)
    if (!line.isEmpty()) return true;
  return false;
}

ServiceReply parseServiceReply(const unsigned char* reply, std::size_t size) {
  ServiceReply out;
  Reader in(reply, size);
  for (;;) {
    // A reply always closes with its end item; one without it was cut short.
    const unsigned char item = in.byte();
    switch (item) {
      case isc_info_end:
        return out;
      case isc_info_svc_line:
        out.lines.push_back(in.bytes(in.number(2)));
        break;
      case isc_info_svc_to_eof:
        out.data += in.bytes(in.number(2));
        break;
      case isc_info_svc_stdin:
        out.stdinWanted = in.number(4);
        break;
      case isc_info_truncated:
        // Nothing after it is meant to be read.
        out.truncated = true;
        return out;
      case isc_info_svc_timeout:
      case isc_info_data_not_ready:
        out.waiting = true;
        break;
      default:
        malformed(QCoreApplication::translate("backup::ServerBackupRestore",
                                              "The server's service manager sent an unknown reply (%1).")
                      .arg(item));
    }
  }
}

}  // namespace db
