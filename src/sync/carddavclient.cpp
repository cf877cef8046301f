/*
 * Finds a user's address books on a CardDAV server, then lists, reads, writes and deletes the
 * cards in one of them. The calls turn their arguments into URLs, send one or more requests
 * through the shared HttpClient, and build plain structs from the XML or headers that come back.
 * Addresses met during discovery pass through onServer, which may lead to another host, while card
 * hrefs pass through urlOf, which holds them inside the book. Nothing is remembered between calls,
 * so the caller keeps the sync token and the ETags and hands them in again. When changesSince
 * gives none, listCards still supplies hrefs and ETags to compare.
 */
#include "sync/carddavclient.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include "sync/davxml.h"
#include "sync/httpclient.h"
#include "sync/syncerror.h"

namespace carddav {

namespace {

// The form of a URL used in error messages: without the user info, so a password typed into the
// URL does not show up there.
QString shown(const QUrl& url) { return url.toDisplayString(QUrl::RemoveUserInfo); }

const QByteArray kXml = "application/xml; charset=utf-8";

// The default port is filled in, so that an https URL without a port and one with :443 compare as
// equal.
int portOf(const QUrl& url) { return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80); }

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// A collection's URL always ends in '/', so that hrefs resolve inside it.
QUrl asCollection(QUrl url) {
  // Without the final slash, "a.vcf" resolved against "/dav/book" would become "/dav/a.vcf", a
  // sibling of the book rather than a member.
  url = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
  if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
  return url;
}

// Looks at the href as the server spelled it, because resolving it merges dot segments away. The
// path is decoded first, so "%2e%2e" counts as ".." and an encoded slash also separates segments.
bool hasDotDot(const QString& href) {
  const QString path = QUrl(href).path(QUrl::FullyDecoded);
  for (const QString& segment : path.split(QLatin1Char('/')))
    if (segment == QLatin1String("..")) return true;
  return false;
}

// Compares paths only, decoded and with a final slash added, so "/dav/book" equals "/dav/book/".
// Host, scheme and port are not looked at; callers pair it with sameOrigin.
bool samePath(const QUrl& a, const QUrl& b) {
  auto path = [](const QUrl& url) {
    QString p = url.path(QUrl::FullyDecoded);
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
  };
  return path(a) == path(b);
}

// Where an href found during discovery points. A server may keep the books
// on another host of its own (iCloud names one per account); the password it
// already has goes there too, but only as HttpClient allows: encrypted, or
// to this computer. No encrypted server sends the client to plain http.
QUrl onServer(const QUrl& asked, const QString& href) {
  // A relative href takes its scheme and host from the URL asked, so only an absolute one can
  // change them.
  const QUrl url = asked.resolved(QUrl(href)).adjusted(QUrl::RemoveUserInfo);
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == QLatin1String("https") ||
                   (scheme == QLatin1String("http") && asked.scheme().toLower() == QLatin1String("http"));
  if (href.isEmpty() || hasDotDot(href) || !web || url.host().isEmpty())
    throw SyncError(
        SyncError::Kind::Protocol,
        QCoreApplication::translate("CardDavClient", "The server %1 named an address that cannot be used: %2")
            .arg(shown(asked), href.left(200)));
  return url;
}

// Whether an href names the URL asked itself.
bool isItself(const QUrl& asked, const QString& href) {
  // An href that onServer rejects throws from here; it does not simply count as "not itself".
  const QUrl url = onServer(asked, href);
  return sameOrigin(url, asked) && samePath(url, asked);
}

// Does not return, so callers need no branch after it. When the response body names a failed
// precondition, that name goes into the message beside the status.
[[noreturn]] void refused(const QByteArray& method, const QUrl& url, const HttpResponse& response) {
  const QString why = davxml::precondition(response.body);
  if (!why.isEmpty())
    throw SyncError(
        SyncError::Kind::Refused,
        QCoreApplication::translate("CardDavClient", "The server refused %1 %2 with status %3 (%4).")
            .arg(QString::fromLatin1(method), shown(url))
            .arg(response.status)
            .arg(why));
  throw SyncError(SyncError::Kind::Refused,
                  QCoreApplication::translate("CardDavClient", "The server refused %1 %2 with status %3.")
                      .arg(QString::fromLatin1(method), shown(url))
                      .arg(response.status));
}

davxml::Multistatus multistatus(const QByteArray& method, const QUrl& url, const HttpResponse& response) {
  // Only 207 carries a multistatus body. Another success such as 200 is reported as a refusal too,
  // since there would be nothing to parse.
  if (response.status != 207) refused(method, url, response);
  return davxml::parseMultistatus(response.body, url);
}

AddressBookInfo infoOf(const QUrl& url, const davxml::Response& response) {
  AddressBookInfo info;
  info.url = asCollection(url);
  info.displayName = response.displayName;
  info.syncCollection = response.syncCollection;
  return info;
}

const QList<davxml::Prop> kBookProps = {davxml::Prop::ResourceType, davxml::Prop::DisplayName,
                                        davxml::Prop::SupportedReports};

}  // namespace

CardDavClient::CardDavClient(HttpClient& http) : m_http(http) {}

// Resolves the href and throws unless the result is a member of the book. The prefix test relies
// on the final slash of the base: "/dav/book2/a.vcf" does not start with "/dav/book/". A path that
// has the prefix and the same length is the book itself, which is no card. Paths are compared
// decoded, so differing escapes do not matter.
QUrl CardDavClient::urlOf(const QUrl& book, const QString& href) const {
  const QUrl base = asCollection(book);
  const QUrl url = base.resolved(QUrl(href));
  const QString basePath = base.path(QUrl::FullyDecoded);
  const QString path = url.path(QUrl::FullyDecoded);
  if (href.trimmed().isEmpty() || hasDotDot(href) || !sameOrigin(url, base) || !path.startsWith(basePath) ||
      path.size() == basePath.size() || url.hasFragment())
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("CardDavClient",
                                                "The server named a card outside the address book %1: %2")
                        .arg(shown(base), href.left(200)));
  return url;
}

QString CardDavClient::hrefOf(const QUrl& book, const QString& href) const {
  // Decoded, then encoded again with everything but the unreserved
  // characters escaped: "b@c.vcf" and "b%40c.vcf" are the same card.
  return QString::fromLatin1(QUrl::toPercentEncoding(urlOf(book, href).path(QUrl::FullyDecoded), "/"));
}

// Depth 0 asks about the URL alone, depth 1 about its direct members as well. The status is left
// to the caller: discover passes over some failures, while other callers hand the response to
// multistatus, which throws.
HttpResponse CardDavClient::propfind(const QUrl& url, int depth, const QList<davxml::Prop>& props) {
  return m_http.request("PROPFIND", url, davxml::propfind(props),
                        {{"Depth", QByteArray::number(depth)}, {"Content-Type", kXml}});
}

AddressBookInfo CardDavClient::addressBook(const QUrl& book) {
  const QUrl url = asCollection(book);
  const davxml::Multistatus answer = multistatus("PROPFIND", url, propfind(url, 0, kBookProps));
  for (const davxml::Response& response : answer.responses)
    if (response.addressBook && isItself(url, response.href)) return infoOf(url, response);
  throw SyncError(SyncError::Kind::Protocol,
                  QCoreApplication::translate("CardDavClient", "%1 is not an address book.").arg(shown(url)));
}

QList<AddressBookInfo> CardDavClient::discover(const QUrl& start) {
  QUrl context = start.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
  // An empty path becomes "/", so that a bare host takes the root branch below.
  if (context.path().isEmpty()) context.setPath(QStringLiteral("/"));
  const QList<davxml::Prop> startProps = {davxml::Prop::ResourceType, davxml::Prop::DisplayName,
                                          davxml::Prop::SupportedReports, davxml::Prop::CurrentUserPrincipal,
                                          davxml::Prop::AddressBookHomeSet};

  // What one URL says of the user: the principal, the homes of the books, or
  // that it is itself a book.
  QUrl principal;
  QList<QUrl> homes;
  std::optional<AddressBookInfo> itself;
  // Any status but 207 leaves what is known so far untouched, so a server without the well-known
  // address does not end the search. Hrefs are resolved against response.url, not the URL asked.
  // The first principal found is kept, while homes add up over several calls.
  auto ask = [&](const QUrl& url) {
    const HttpResponse response = propfind(url, 0, startProps);
    if (response.status != 207) return;
    const davxml::Multistatus answer = davxml::parseMultistatus(response.body, response.url);
    for (const davxml::Response& entry : answer.responses) {
      if (entry.addressBook && isItself(response.url, entry.href)) itself = infoOf(response.url, entry);
      if (!entry.principal.isEmpty() && principal.isEmpty())
        principal = onServer(response.url, entry.principal);
      for (const QString& home : entry.homeSets) homes.append(asCollection(onServer(response.url, home)));
    }
  };

  // The well-known address is where a server's root leads; a URL with a
  // path of its own is asked first.
  const QUrl wellKnown = context.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
  if (context.path() == QLatin1String("/")) {
    ask(wellKnown);
    if (principal.isEmpty()) ask(context);
  } else {
    ask(context);
    // A typed URL that is itself a book needs no further requests.
    if (itself) return {*itself};
    if (principal.isEmpty() && homes.isEmpty()) ask(wellKnown);
  }
  if (itself) return {*itself};

  // The principal is asked only when no home has turned up yet. Unlike in ask, a status other than
  // 207 throws here.
  if (homes.isEmpty() && !principal.isEmpty()) {
    const davxml::Multistatus answer =
        multistatus("PROPFIND", principal, propfind(principal, 0, {davxml::Prop::AddressBookHomeSet}));
    for (const davxml::Response& entry : answer.responses)
      for (const QString& home : entry.homeSets) homes.append(asCollection(onServer(principal, home)));
    // A server that names no home keeps the books under the principal.
    if (homes.isEmpty()) homes.append(asCollection(principal));
  }
  // Without a principal the URL typed may be the home itself.
  if (homes.isEmpty()) homes.append(asCollection(context));

  // A server naming homes without end is not followed past a few.
  homes = homes.mid(0, 16);
  QList<AddressBookInfo> books;
  // Keyed by the URL as asCollection leaves it, so a home named twice is asked once and a book
  // reached through two homes is listed once.
  QSet<QString> seen;
  for (const QUrl& home : homes) {
    if (seen.contains(home.toString())) continue;
    seen.insert(home.toString());
    const HttpResponse response = propfind(home, 1, kBookProps);
    // One home that cannot be listed does not hide the books of the others; the search fails only
    // if no book is found at all.
    if (response.status != 207) continue;
    for (const davxml::Response& entry : davxml::parseMultistatus(response.body, response.url).responses) {
      if (!entry.addressBook) continue;
      const QUrl url = asCollection(onServer(response.url, entry.href));
      if (seen.contains(url.toString())) continue;
      seen.insert(url.toString());
      books.append(infoOf(url, entry));
    }
  }
  if (books.isEmpty())
    throw SyncError(
        SyncError::Kind::Protocol,
        QCoreApplication::translate("CardDavClient", "No address book was found at %1.").arg(shown(context)));
  return books;
}

// Sends sync-collection reports until an answer is not truncated, merging the parts as they
// arrive. Nothing is returned before the last part, so the caller never gets a token for changes
// it has not seen.
std::optional<RemoteChanges> CardDavClient::changesSince(const QUrl& book, const QByteArray& token) {
  const QUrl url = asCollection(book);
  bool complete = token.isEmpty();
  QByteArray from = token;
  // Each href's last state over all parts, in the order first seen: its ETag,
  // or none when it was removed.
  QStringList order;
  // A later part overrides an earlier one. If part one lists a card with an ETag and part two
  // gives it 404, it ends up in removed only, at the place where it was first seen.
  QHash<QString, std::optional<QByteArray>> state;
  // A server may hand out the changes in parts (507 on the collection): each
  // part's token asks for the next. The number of parts is bounded.
  for (int part = 0; part < 1000; ++part) {
    const HttpResponse response =
        m_http.request("REPORT", url, davxml::syncCollection(from), {{"Depth", "0"}, {"Content-Type", kXml}});
    // Needs a token to have been sent: with `from` empty there is nothing left to drop, and the
    // same refusal falls through to the checks below instead of repeating.
    if ((response.status == 403 || response.status == 409) && !from.isEmpty() &&
        davxml::namesPrecondition(response.body, QStringLiteral("valid-sync-token"))) {
      // The server forgot the token: everything again, from nothing.
      complete = true;
      order.clear();
      state.clear();
      from.clear();
      continue;
    }
    if (response.status != 207) {
      // These statuses count as "not offered" only for the first request. Later on they throw, as
      // the exchange was already under way.
      if (part == 0 && (response.status == 400 || response.status == 403 || response.status == 405 ||
                        response.status == 415 || response.status == 422 || response.status == 501))
        return std::nullopt;
      refused("REPORT", url, response);
    }
    const davxml::Multistatus answer = davxml::parseMultistatus(response.body, url);
    bool truncated = false;
    for (const davxml::Response& entry : answer.responses) {
      const QUrl member = url.resolved(QUrl(entry.href));
      // The collection's own entry must be taken out before hrefOf, which would throw on it
      // because the book is not a member of itself. Its 507 is the sign that more parts follow.
      if (samePath(member, url) && sameOrigin(member, url)) {
        truncated |= entry.status == 507;
        continue;
      }
      const QString href = hrefOf(url, entry.href);
      // Sub-collections are no cards.
      if (href.endsWith(QLatin1Char('/')) || entry.collection) continue;
      if (!state.contains(href)) order.append(href);
      // Only 404 means removed; an entry with another status is recorded as present with the ETag
      // it came with.
      state.insert(href, entry.status == 404 ? std::nullopt : std::optional<QByteArray>(entry.etag));
    }
    // An empty token means "everything", so going on without one would start the listing over, now
    // or at the next sync.
    if (answer.syncToken.isEmpty())
      throw SyncError(SyncError::Kind::Protocol,
                      QCoreApplication::translate("CardDavClient",
                                                  "The server's changes of %1 came without a sync token.")
                          .arg(shown(url)));
    if (truncated) {
      from = answer.syncToken;
      continue;
    }
    RemoteChanges changes;
    changes.complete = complete;
    changes.token = answer.syncToken;
    for (const QString& href : order) {
      const std::optional<QByteArray>& etag = state[href];
      if (etag)
        changes.changed.append(RemoteCard{href, *etag, {}});
      else
        changes.removed.append(href);
    }
    return changes;
  }
  throw SyncError(
      SyncError::Kind::Protocol,
      QCoreApplication::translate("CardDavClient", "The server's changes of %1 do not end.").arg(shown(url)));
}

QList<RemoteCard> CardDavClient::listCards(const QUrl& book) {
  const QUrl url = asCollection(book);
  const davxml::Multistatus answer =
      multistatus("PROPFIND", url, propfind(url, 1, {davxml::Prop::ETag, davxml::Prop::ResourceType}));
  QList<RemoteCard> cards;
  for (const davxml::Response& entry : answer.responses) {
    const QUrl member = url.resolved(QUrl(entry.href));
    // Skipped before hrefOf, which throws for the collection itself.
    if (samePath(member, url) && sameOrigin(member, url)) continue;
    const QString href = hrefOf(url, entry.href);
    if (href.endsWith(QLatin1Char('/')) || entry.collection) continue;
    if (entry.status != 0 && (entry.status < 200 || entry.status > 299)) continue;
    cards.append(RemoteCard{href, entry.etag, {}});
  }
  return cards;
}

// Asks for the cards in slices: 120 hrefs with a batch of 50 make requests for 50, 50 and 20. If
// one request fails, the call throws and the cards already gathered are not returned.
QList<RemoteCard> CardDavClient::fetchCards(const QUrl& book, const QStringList& hrefs, int batch) {
  const QUrl url = asCollection(book);
  // A batch of 0 would never advance the loop.
  batch = std::max(1, batch);
  QList<RemoteCard> cards;
  for (qsizetype first = 0; first < hrefs.size(); first += batch) {
    QStringList asked;
    QSet<QString> wanted;
    for (qsizetype i = first; i < std::min<qsizetype>(first + batch, hrefs.size()); ++i) {
      // Requested and returned hrefs are brought to the same spelling, so that the lookup in
      // `wanted` matches even if the server escapes differently.
      const QString href = hrefOf(url, hrefs.at(i));
      asked.append(href);
      wanted.insert(href);
    }
    const HttpResponse response =
        m_http.request("REPORT", url, davxml::multiget(asked), {{"Depth", "1"}, {"Content-Type", kXml}});
    for (const davxml::Response& entry : multistatus("REPORT", url, response).responses) {
      if (!entry.addressData) continue;  // gone, or refused for this one card
      const QString href = hrefOf(url, entry.href);
      // Removing the href as it is matched drops cards that were not asked for and a second answer
      // for the same card.
      if (!wanted.remove(href)) continue;
      cards.append(RemoteCard{href, entry.etag, *entry.addressData});
    }
  }
  return cards;
}

PutResult CardDavClient::putCard(const QUrl& book, const QString& href, const QByteArray& card,
                                 const QByteArray& etag) {
  const QUrl url = urlOf(book, href);
  QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/vcard; charset=utf-8"}};
  // An empty ETag means a new card: the server is to write it only if nothing exists at that URL.
  // Otherwise the ETag goes out unchanged, and the write holds only while the server's card still
  // has it.
  if (etag.isEmpty())
    headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
  else
    headers.append(qMakePair(QByteArray("If-Match"), etag));
  const HttpResponse response = m_http.request("PUT", url, card, headers);
  PutResult result;
  // A conflict is an expected result, so it is returned rather than thrown and must be tested
  // before the general status check.
  if (response.status == 412) {
    result.preconditionFailed = true;
    return result;
  }
  if (response.status < 200 || response.status > 299) refused("PUT", url, response);
  // Stays empty when the server sends no ETag; passing that on to the next putCard would ask for a
  // new card.
  result.etag = response.header("etag").trimmed();
  return result;
}

bool CardDavClient::deleteCard(const QUrl& book, const QString& href, const QByteArray& etag) {
  const QUrl url = urlOf(book, href);
  QList<QPair<QByteArray, QByteArray>> headers;
  // Without an ETag the delete is unconditional.
  if (!etag.isEmpty()) headers.append(qMakePair(QByteArray("If-Match"), etag));
  const HttpResponse response = m_http.request("DELETE", url, {}, headers);
  if (response.status == 412) return false;
  // Tested before the general check, which would otherwise throw for a card that is already gone.
  if (response.status == 404 || response.status == 410) return true;
  if (response.status < 200 || response.status > 299) refused("DELETE", url, response);
  return true;
}

}  // namespace carddav
