#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace carddav::davxml {

// What a WebDAV answer may hold before it is refused: a hostile server must
// not make the parser work or allocate without end. The body itself is
// already bounded by the HTTP client.
struct Limits {
  qint64 maxElements = 4'000'000;
  int maxDepth = 64;
  qsizetype maxText = 16 * 1024;               // an href, an ETag, a name, a token
  qsizetype maxCardText = 16LL * 1024 * 1024;  // one card's text, photo included
  int maxHomeSets = 32;
};

// One <response> of a multistatus, with the properties that came with a 2xx
// propstat. A response naming several hrefs with one status is split into one
// each.
struct Response {
  QString href;    // as the server wrote it, trimmed
  int status = 0;  // the response's own status (404 of a removed member, 507), 0 when absent
  QByteArray etag;
  QString displayName;
  bool collection = false;
  bool addressBook = false;
  bool syncCollection = false;            // supported-report-set names sync-collection
  QString principal;                      // current-user-principal's href
  QStringList homeSets;                   // addressbook-home-set's hrefs
  std::optional<QByteArray> addressData;  // the card's text, with CRLF line ends
};

struct Multistatus {
  QList<Response> responses;
  QByteArray syncToken;
};

// Parses a 207 body. No DTD is accepted, so no entity is ever declared or
// expanded. Throws SyncError::Protocol naming `source`.
Multistatus parseMultistatus(const QByteArray& xml, const QUrl& source, const Limits& limits = {});

// The precondition an error body (<DAV:error>) names, as its element's local
// name ("valid-sync-token", "no-uid-conflict"); empty for any other body.
QString precondition(const QByteArray& xml);
// Whether an error body names the precondition `name` ("valid-sync-token").
bool namesPrecondition(const QByteArray& xml, const QString& name);

// Request bodies.
enum class Prop {
  ETag,
  ResourceType,
  DisplayName,
  CurrentUserPrincipal,
  AddressBookHomeSet,
  SupportedReports
};
QByteArray propfind(const QList<Prop>& props);
QByteArray syncCollection(const QByteArray& token);
QByteArray multiget(const QStringList& hrefs);

}  // namespace carddav::davxml
