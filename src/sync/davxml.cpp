/*
 * Translates between CardDAV's XML and the program's own values: answers become a Multistatus of
 * Response entries, and requests are written as byte bodies. Reading is one forward pass by a
 * shared Reader. Each helper is entered on an element's start tag and leaves with that element's
 * end tag consumed, so the caller's own loop goes on with the next sibling. Properties climb from
 * prop through propstat to response, and those under a failed status are dropped on the way.
 * Whatever breaks a bound or the XML's form is thrown as a SyncError, which only precondition()
 * turns into an empty result.
 */
#include "sync/davxml.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "sync/syncerror.h"

namespace carddav::davxml {

namespace {

// Compared with the resolved namespace of what is read and written into what is sent; the colon
// belongs to the URI.
const QString kDav = QStringLiteral("DAV:");
const QString kCard = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// QXmlStreamReader with the bounds kept: every start element counted, the
// nesting limited, texts cut off at their limit, and a DTD refused where it
// would stand (before the root), so no entity can be declared.
class Reader {
 public:
  Reader(const QByteArray& xml, const QUrl& source, const Limits& limits)
      : m_xml(xml), m_source(source), m_limits(limits) {}

  // Throws, so callers need no return path after it. User name and password are stripped from the
  // URL before it goes into the message.
  [[noreturn]] void fail(const QString& why) const {
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("CardDavClient", "The answer from %1 cannot be read: %2")
                        .arg(m_source.toDisplayString(QUrl::RemoveUserInfo), why));
  }

  // Moves to the root element; false for an empty body.
  bool root() {
    // Comments, processing instructions and the XML declaration before the root fall through to
    // the default case and are passed over.
    while (!m_xml.atEnd()) {
      switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
          fail(QCoreApplication::translate("CardDavClient",
                                           "it declares a document type, which is not accepted"));
        case QXmlStreamReader::StartElement:
          // The root counts as the first level and the first element, so both limits include it.
          m_depth = 1;
          m_elements = 1;
          return true;
        case QXmlStreamReader::Invalid:
          failOnError();
          break;
        default:
          break;
      }
    }
    failOnError();
    return false;
  }

  // The next child element of the current one; false at its end.
  bool child() {
    // After true, the caller must consume the child up to its end tag, by text(), skip() or a loop
    // of its own until false. Calling child() again without that descends into the child's
    // children, and the false meant for the child would be taken for the parent's end. Character
    // data between elements is ignored.
    while (!m_xml.atEnd()) {
      switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
          if (++m_elements > m_limits.maxElements)
            fail(QCoreApplication::translate("CardDavClient", "it has too many elements"));
          // With a maxDepth of 3, the root's grandchildren are still read and an element below
          // them throws.
          if (++m_depth > m_limits.maxDepth)
            fail(QCoreApplication::translate("CardDavClient", "it is nested too deeply"));
          return true;
        case QXmlStreamReader::EndElement:
          --m_depth;
          return false;
        case QXmlStreamReader::DTD:
          fail(QCoreApplication::translate("CardDavClient",
                                           "it declares a document type, which is not accepted"));
        case QXmlStreamReader::EntityReference:
          fail(QCoreApplication::translate("CardDavClient", "it refers to an entity, which is not accepted"));
        case QXmlStreamReader::Invalid:
          failOnError();
          return false;
        default:
          break;
      }
    }
    failOnError();
    fail(QCoreApplication::translate("CardDavClient", "it ends too early"));
  }

  // Consumes the rest of the current element with its end tag. The recursion goes no deeper than
  // maxDepth, since child() throws beyond it, and skipped elements still count towards
  // maxElements.
  void skip() {
    while (child()) skip();
  }

  // The current element's text (of its own and its children's), at most `max`
  // characters.
  QString text(qsizetype max) {
    QString result;
    int nested = 0;
    while (!m_xml.atEnd()) {
      switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
          // The parser may deliver one text in several pieces, so the sum is tested, before the
          // piece is appended. A text of exactly `max` characters passes.
          if (result.size() + m_xml.text().size() > max)
            fail(
                QCoreApplication::translate("CardDavClient", "a text is longer than %1 characters").arg(max));
          result.append(m_xml.text());
          break;
        case QXmlStreamReader::StartElement:
          if (++m_elements > m_limits.maxElements)
            fail(QCoreApplication::translate("CardDavClient", "it has too many elements"));
          // Elements opened inside the text are counted in `nested` and leave m_depth alone, so
          // the real depth is the sum of the two.
          if (++nested + m_depth > m_limits.maxDepth)
            fail(QCoreApplication::translate("CardDavClient", "it is nested too deeply"));
          break;
        case QXmlStreamReader::EndElement:
          // In "<a>x<b>y</b>z</a>", read from a, the end of b finds `nested` at 1 and lowers it to
          // 0; the end of a finds 0 and returns "xyz".
          if (nested-- == 0) {
            --m_depth;
            return result;
          }
          break;
        case QXmlStreamReader::EntityReference:
          fail(QCoreApplication::translate("CardDavClient", "it refers to an entity, which is not accepted"));
        case QXmlStreamReader::Invalid:
          failOnError();
          break;
        default:
          break;
      }
    }
    failOnError();
    fail(QCoreApplication::translate("CardDavClient", "it ends too early"));
  }

  // Compares the namespace URI and local name, so the prefix a server picks for a namespace makes
  // no difference.
  bool is(const QString& ns, QLatin1String name) const {
    return m_xml.namespaceUri() == ns && m_xml.name() == name;
  }

  // Returns quietly when the parser has no error, so a caller at the end of the input must still
  // decide what that end means.
  void failOnError() const {
    if (m_xml.hasError())
      fail(QCoreApplication::translate("CardDavClient", "%1 (line %2)")
               .arg(m_xml.errorString())
               .arg(m_xml.lineNumber()));
  }

  QString name() const { return m_xml.name().toString(); }
  const Limits& limits() const { return m_limits; }

 private:
  QXmlStreamReader m_xml;
  QUrl m_source;
  Limits m_limits;
  // Elements now open, the root included; child() raises it, and child() or text() lowers it at
  // the end tag.
  int m_depth = 0;
  // Start elements seen so far; never lowered.
  qint64 m_elements = 0;
};

// "HTTP/1.1 404 Not Found" → 404; 0 when it is no status line.
int statusOf(const QString& line) {
  // The code is the second word, so "HTTP/1.1 200" without a reason phrase works too; a number
  // outside 100 to 599 gives 0.
  const QStringList parts = line.simplified().split(QLatin1Char(' '));
  if (parts.size() < 2) return 0;
  bool ok = false;
  const int status = parts.at(1).toInt(&ok);
  return ok && status >= 100 && status <= 599 ? status : 0;
}

// XML turns every line end into LF; a vCard's lines end in CRLF.
QByteArray cardText(const QString& text) {
  QByteArray data = text.toUtf8();
  // The order matters: were lone CRs replaced first, "\r\n" would become "\n\n" and end up as two
  // line ends. A CR can still arrive here through a character reference such as "&#13;".
  data.replace("\r\n", "\n");
  data.replace('\r', '\n');
  data.replace("\n", "\r\n");
  return data;
}

// Whether an element named (DAV:, name) is anywhere inside the current one.
bool contains(Reader& reader, const QString& ns, QLatin1String name) {
  bool found = false;
  while (reader.child()) {
    if (reader.is(ns, name)) found = true;
    // No early return on a match: the element must be read to its end, or the caller would go on
    // in the middle of it.
    if (contains(reader, ns, name)) found = true;
  }
  return found;
}

// The first href with any text wins; an empty one is passed over and later ones are skipped.
QString hrefIn(Reader& reader) {
  QString href;
  while (reader.child()) {
    if (reader.is(kDav, QLatin1String("href")) && href.isEmpty())
      href = reader.text(reader.limits().maxText).trimmed();
    else
      reader.skip();
  }
  return href;
}

// Each branch has to consume its property whole, the last one by skipping what is not known here.
void readProp(Reader& reader, Response& into) {
  while (reader.child()) {
    if (reader.is(kDav, QLatin1String("getetag"))) {
      into.etag = reader.text(reader.limits().maxText).trimmed().toUtf8();
    } else if (reader.is(kDav, QLatin1String("displayname"))) {
      into.displayName = reader.text(reader.limits().maxText).trimmed();
    } else if (reader.is(kDav, QLatin1String("resourcetype"))) {
      // A resource can carry several types at once; an address book is normally both a collection
      // and an addressbook.
      while (reader.child()) {
        if (reader.is(kDav, QLatin1String("collection"))) into.collection = true;
        if (reader.is(kCard, QLatin1String("addressbook"))) into.addressBook = true;
        reader.skip();
      }
    } else if (reader.is(kDav, QLatin1String("current-user-principal"))) {
      into.principal = hrefIn(reader);
    } else if (reader.is(kCard, QLatin1String("addressbook-home-set"))) {
      while (reader.child()) {
        // Home sets beyond the limit are skipped without failing the answer, unlike a text that is
        // too long.
        if (reader.is(kDav, QLatin1String("href")) && into.homeSets.size() < reader.limits().maxHomeSets)
          into.homeSets.append(reader.text(reader.limits().maxText).trimmed());
        else
          reader.skip();
      }
    } else if (reader.is(kDav, QLatin1String("supported-report-set"))) {
      into.syncCollection = contains(reader, kDav, QLatin1String("sync-collection"));
    } else if (reader.is(kCard, QLatin1String("address-data"))) {
      into.addressData = cardText(reader.text(reader.limits().maxCardText));
    } else {
      reader.skip();
    }
  }
}

void readPropstat(Reader& reader, Response& into) {
  // Collected apart first, because the status that decides whether the properties count usually
  // comes after them.
  Response found;
  int status = 0;
  while (reader.child()) {
    if (reader.is(kDav, QLatin1String("prop")))
      readProp(reader, found);
    else if (reader.is(kDav, QLatin1String("status")))
      status = statusOf(reader.text(reader.limits().maxText));
    else
      reader.skip();
  }
  // Servers list properties they do not have under a status such as 404. A missing or unreadable
  // status is 0 and drops the block as well.
  if (status < 200 || status > 299) return;
  // Several successful blocks add up: empty texts do not erase earlier ones, flags are only ever
  // set, and home sets are appended.
  if (!found.etag.isEmpty()) into.etag = found.etag;
  if (!found.displayName.isEmpty()) into.displayName = found.displayName;
  into.collection |= found.collection;
  into.addressBook |= found.addressBook;
  into.syncCollection |= found.syncCollection;
  if (!found.principal.isEmpty()) into.principal = found.principal;
  into.homeSets += found.homeSets;
  if (found.addressData) into.addressData = found.addressData;
}

// One response may name several hrefs that share a status. Each becomes an entry of its own with
// the same contents, so a response with two hrefs appends two entries.
void readResponse(Reader& reader, QList<Response>& into) {
  Response response;
  QStringList hrefs;
  while (reader.child()) {
    if (reader.is(kDav, QLatin1String("href")))
      hrefs.append(reader.text(reader.limits().maxText).trimmed());
    else if (reader.is(kDav, QLatin1String("status")))
      response.status = statusOf(reader.text(reader.limits().maxText));
    else if (reader.is(kDav, QLatin1String("propstat")))
      readPropstat(reader, response);
    else
      reader.skip();
  }
  if (hrefs.isEmpty()) reader.fail(QCoreApplication::translate("CardDavClient", "a response names no href"));
  for (const QString& href : hrefs) {
    response.href = href;
    into.append(response);
  }
}

}  // namespace

// Entries keep the order of the document. An answer is taken whole or not at all: a failure in any
// response throws and discards those already read.
Multistatus parseMultistatus(const QByteArray& xml, const QUrl& source, const Limits& limits) {
  Reader reader(xml, source, limits);
  if (!reader.root()) reader.fail(QCoreApplication::translate("CardDavClient", "it is empty"));
  if (!reader.is(kDav, QLatin1String("multistatus")))
    reader.fail(QCoreApplication::translate("CardDavClient", "it is no WebDAV multistatus"));
  Multistatus result;
  while (reader.child()) {
    if (reader.is(kDav, QLatin1String("response")))
      readResponse(reader, result.responses);
    else if (reader.is(kDav, QLatin1String("sync-token")))
      result.syncToken = reader.text(limits.maxText).trimmed().toUtf8();
    else
      reader.skip();
  }
  return result;
}

// The local name of the first element inside DAV:error, cut to 100 characters; a body holding
// "valid-sync-token" there gives that name. An error body may be HTML or nothing at all, so
// whatever cannot be read counts as naming no precondition.
QString precondition(const QByteArray& xml) {
  try {
    Reader reader(xml, QUrl(), Limits{});
    if (!reader.root() || !reader.is(kDav, QLatin1String("error")) || !reader.child()) return {};
    return reader.name().left(100);
  } catch (const SyncError&) {
    return {};
  }
}

bool namesPrecondition(const QByteArray& xml, const QString& name) { return precondition(xml) == name; }

namespace {

// Writes the property's name without content, which is how a request asks for it. The prefix comes
// from the declarations made in start().
void writeProp(QXmlStreamWriter& writer, Prop prop) {
  switch (prop) {
    case Prop::ETag:
      writer.writeEmptyElement(kDav, QStringLiteral("getetag"));
      break;
    case Prop::ResourceType:
      writer.writeEmptyElement(kDav, QStringLiteral("resourcetype"));
      break;
    case Prop::DisplayName:
      writer.writeEmptyElement(kDav, QStringLiteral("displayname"));
      break;
    case Prop::CurrentUserPrincipal:
      writer.writeEmptyElement(kDav, QStringLiteral("current-user-principal"));
      break;
    case Prop::AddressBookHomeSet:
      writer.writeEmptyElement(kCard, QStringLiteral("addressbook-home-set"));
      break;
    case Prop::SupportedReports:
      writer.writeEmptyElement(kDav, QStringLiteral("supported-report-set"));
      break;
  }
}

// Leaves the root element open for the caller to fill. Namespaces declared before the start
// element are written on it, so everything inside can use the prefixes d and card.
QXmlStreamWriter& start(QXmlStreamWriter& writer, const QString& ns, const QString& root) {
  writer.writeStartDocument();
  writer.writeNamespace(kDav, QStringLiteral("d"));
  writer.writeNamespace(kCard, QStringLiteral("card"));
  writer.writeStartElement(ns, root);
  return writer;
}

}  // namespace

QByteArray propfind(const QList<Prop>& props) {
  QByteArray body;
  QXmlStreamWriter writer(&body);
  start(writer, kDav, QStringLiteral("propfind"));
  writer.writeStartElement(kDav, QStringLiteral("prop"));
  for (Prop prop : props) writeProp(writer, prop);
  // Closes the elements still open, here prop and propfind.
  writer.writeEndDocument();
  return body;
}

// An empty token writes an empty sync-token element, which asks the server for a first, full
// listing. Level 1 covers the collection's direct members. Only ETags are requested, so the cards
// themselves have to be fetched separately, as multiget() allows.
QByteArray syncCollection(const QByteArray& token) {
  QByteArray body;
  QXmlStreamWriter writer(&body);
  start(writer, kDav, QStringLiteral("sync-collection"));
  writer.writeTextElement(kDav, QStringLiteral("sync-token"), QString::fromUtf8(token));
  writer.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
  writer.writeStartElement(kDav, QStringLiteral("prop"));
  writeProp(writer, Prop::ETag);
  writer.writeEndDocument();
  return body;
}

QByteArray multiget(const QStringList& hrefs) {
  QByteArray body;
  QXmlStreamWriter writer(&body);
  start(writer, kCard, QStringLiteral("addressbook-multiget"));
  writer.writeStartElement(kDav, QStringLiteral("prop"));
  writeProp(writer, Prop::ETag);
  writer.writeEmptyElement(kCard, QStringLiteral("address-data"));
  // The hrefs are siblings of prop, so prop must be closed before they are written. The writer
  // escapes them, turning "&" into "&amp;".
  writer.writeEndElement();
  for (const QString& href : hrefs) writer.writeTextElement(kDav, QStringLiteral("href"), href);
  writer.writeEndDocument();
  return body;
}

}  // namespace carddav::davxml
