#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace carddav {

class HttpClient;
struct HttpResponse;
namespace davxml {
enum class Prop;
}

struct AddressBookInfo {
  QUrl url;  // the collection, ending in '/'
  QString displayName;
  bool syncCollection = false;  // offers RFC 6578 sync-collection
};

// A card on the server: its href (the absolute path on the server, encoded,
// the same however the server wrote it: see hrefOf), its ETag with the quotes
// as the server sent them, and its text when it was fetched (line ends CRLF).
struct RemoteCard {
  QString href;
  QByteArray etag;
  QByteArray cardData;  // empty unless fetched
};

// What changed on the server since a sync token.
struct RemoteChanges {
  QList<RemoteCard> changed;  // href and ETag, no text
  QStringList removed;        // hrefs
  QByteArray token;           // the token to store for the next sync
  // The server did not know the old token (or none was given): `changed` is
  // the whole collection, and what is stored but not listed was removed.
  bool complete = false;
};

struct PutResult {
  bool preconditionFailed = false;  // 412: someone else wrote in between
  QByteArray etag;                  // the new ETag, when the server gave one
};

// The CardDAV protocol over HttpClient: discovery (RFC 6764 and RFC 6352),
// sync-collection (RFC 6578) with a fallback to an ETag listing, multiget in
// bounded batches, and conditional writes. Every href a server returns must
// lie inside the address book's collection, otherwise the answer is refused
// (SyncError::Protocol): a hostile server must not steer writes elsewhere.
// XML is parsed without DTDs or entity expansion.
class CardDavClient {
 public:
  explicit CardDavClient(HttpClient& http);

  // From what the user typed (a server or a collection URL): /.well-known/carddav,
  // current-user-principal, addressbook-home-set, then the address books found
  // there (a URL that is itself an address book is returned as the only one).
  QList<AddressBookInfo> discover(const QUrl& start);
  // The book's properties; throws when the URL is not an address book.
  AddressBookInfo addressBook(const QUrl& book);

  // sync-collection from `token` (empty: everything); none when the server
  // does not offer it. An invalid or expired token gives the complete listing.
  std::optional<RemoteChanges> changesSince(const QUrl& book, const QByteArray& token);
  // Every card's href and ETag (PROPFIND, depth 1).
  QList<RemoteCard> listCards(const QUrl& book);
  // The cards' texts by addressbook-multiget, at most `batch` per request; a
  // card the server no longer has is left out.
  QList<RemoteCard> fetchCards(const QUrl& book, const QStringList& hrefs, int batch = 50);

  // PUT with If-Match: etag, or If-None-Match: * when etag is empty.
  PutResult putCard(const QUrl& book, const QString& href, const QByteArray& card, const QByteArray& etag);
  // DELETE with If-Match; false on 412. A card already gone counts as deleted.
  bool deleteCard(const QUrl& book, const QString& href, const QByteArray& etag);

  // The URL of an href inside the book (checked as above).
  QUrl urlOf(const QUrl& book, const QString& href) const;
  // The form every href this client returns has (the absolute, encoded
  // path), for an href the caller made itself (a new card's name) or got.
  QString hrefOf(const QUrl& book, const QString& href) const;

 private:
  HttpResponse propfind(const QUrl& url, int depth, const QList<davxml::Prop>& props);

  HttpClient& m_http;
};

}  // namespace carddav
