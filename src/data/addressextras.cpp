/*
 * Reads and writes the birthday, notes, photo and groups of an address, lists coming birthdays and
 * narrows an address dataset to one group. Apart from that filter, the SQL runs through an
 * ExtrasSql, so the same functions work on a connection or, with statements kept prepared, in a
 * caller's transaction. Birthday, notes and photo share one ADRESSEXTRA row, while groups are rows
 * of ADRESSCATEGORY. Long texts pass through readPieces and writePieces, the photo as base64. A
 * write is several statements that build on each other, so it needs one transaction around it to
 * take effect as a whole.
 */
#include "data/addressextras.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/query.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// A text parameter travels as UTF-8 and the server allows for four bytes a
// character: a piece of more than 8191 characters is refused as too long,
// whatever it holds. Notes and the photo's base64 travel in pieces of 8000.
constexpr int kNotesPiece = 8000;
constexpr int kPhotoPiece = 8000;

QString isoDate(const QDate& date) { return date.toString(Qt::ISODate); }

// Null or unreadable text gives an invalid date, which the callers treat as no birthday.
QDate dateOf(const QVariant& value) {
  if (value.isNull()) return {};
  return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// A blob read in pieces: the access layer reads text columns of a bounded
// length, and a cast of the whole blob would have to name its longest size.
QString readPieces(ExtrasSql& sql, const QString& column, const QString& type, int piece, qint64 adressId,
                   qsizetype limit) {
  QString text;
  // SUBSTRING counts from 1, so the pieces start at 1, 8001, 16001 and so on.
  for (qint64 from = 1;; from += piece) {
    const QList<QVariantList> rows = sql.select(
        u"SELECT CAST(SUBSTRING(%1 FROM %2 FOR %3) AS %4) FROM ADRESSEXTRA WHERE ADRESSID = ?"_s.arg(column)
            .arg(from)
            .arg(piece)
            .arg(type),
        {adressId});
    if (rows.isEmpty() || rows.first().value(0).isNull()) break;
    const QString part = rows.first().value(0).toString();
    text += part;
    // A short piece is the last one; a text of exactly 16000 characters ends with a third, empty
    // piece. QString counts a surrogate pair as two, so a full piece can look longer than asked
    // for but not shorter. The limit only stops further reads and does not cut the text.
    if (part.size() < piece || text.size() >= limit) break;
  }
  return text;
}

void writePieces(ExtrasSql& sql, const QString& column, const QString& type, int piece, qint64 adressId,
                 const QString& text) {
  if (text.isEmpty()) {
    sql.execute(u"UPDATE ADRESSEXTRA SET %1 = NULL WHERE ADRESSID = ?"_s.arg(column), {adressId});
    return;
  }
  // The first piece replaces the column and the later ones are appended to it, so they must run in
  // order: 20000 characters go as 8000, 8000 and 4000.
  for (qsizetype from = 0; from < text.size();) {
    // A surrogate pair is never split between two pieces.
    qsizetype length = std::min<qsizetype>(piece, text.size() - from);
    // With a high surrogate at index 7999, this piece ends after 7999 units and the next one
    // starts with the whole pair.
    if (from + length < text.size() && text[from + length - 1].isHighSurrogate()) --length;
    const QString part = text.mid(from, length);
    const QString target =
        from == 0 ? u"CAST(? AS %1)"_s.arg(type) : u"%1 || CAST(? AS %2)"_s.arg(column, type);
    sql.execute(u"UPDATE ADRESSEXTRA SET %1 = %2 WHERE ADRESSID = ?"_s.arg(column, target), {part, adressId});
    from += length;
  }
}

// The declared length follows the piece size, so a full piece fits its cast.
const QString kNotesType = u"VARCHAR(%1) CHARACTER SET UTF8"_s.arg(kNotesPiece);
const QString kPhotoType = u"VARCHAR(%1) CHARACTER SET ASCII"_s.arg(kPhotoPiece);

}  // namespace

QList<QVariantList> ConnectionSql::select(const QString& sql, const QVariantList& params) {
  return m_connection.SelectRows(sql, params);
}

void ConnectionSql::execute(const QString& sql, const QVariantList& params) {
  m_connection.ExecuteDirect(sql, params);
}

TransactionSql::TransactionSql(db::Connection& connection, db::Transaction& transaction)
    : m_connection(connection), m_transaction(transaction) {}

TransactionSql::~TransactionSql() = default;

db::PreparedStatement& TransactionSql::prepared(const QString& sql, const QVariantList& params) {
  // A new text gets an empty entry, filled just below; if preparing throws, the entry stays empty
  // and the next call tries again. The statement itself lives behind the pointer, so the returned
  // reference outlasts growth of the hash.
  std::shared_ptr<db::PreparedStatement>& s = m_statements[sql];
  if (!s) s = std::make_shared<db::PreparedStatement>(m_connection, m_transaction, sql);
  // A reused statement is bound anew on each call, nulls included, so that no value of the
  // previous call remains.
  for (unsigned i = 0; i < static_cast<unsigned>(params.size()); ++i) {
    const QVariant& v = params[i];
    if (v.isNull())
      s->setNull(i);
    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
      s->setInteger(i, v.toLongLong());
    else
      s->setText(i, v.toString());
  }
  return *s;
}

QList<QVariantList> TransactionSql::select(const QString& sql, const QVariantList& params) {
  db::PreparedStatement& s = prepared(sql, params);
  QList<QVariantList> rows;
  s.open();
  while (s.fetch()) {
    QVariantList row;
    for (int c = 0; c < s.columnCount(); ++c) row << s.value(c);
    rows << row;
  }
  // The rows are copied out and the cursor closed, as the same statement serves the next call with
  // this text.
  s.close();
  return rows;
}

void TransactionSql::execute(const QString& sql, const QVariantList& params) {
  prepared(sql, params).execute();
}

AddressExtras readAddressExtras(ExtrasSql& sql, qint64 adressId) {
  AddressExtras e;
  // Each part is set even when nothing is stored, so writing the result to another address also
  // clears what is empty here.
  e.birthday = QDate();
  e.notes = QString();
  e.photo = QByteArray();
  // The flags tell whether notes or photo exist, which spares the piecewise reads for an address
  // without them.
  const QList<QVariantList> rows = sql.select(
      u"SELECT CAST(BIRTHDAY AS VARCHAR(10)), IIF(NOTES IS NULL, 0, 1), IIF(PHOTO IS NULL, 0, 1) "
      "FROM ADRESSEXTRA WHERE ADRESSID = ?"_s,
      {adressId});
  if (!rows.isEmpty()) {
    e.birthday = dateOf(rows.first().value(0));
    if (rows.first().value(1).toInt() == 1)
      e.notes = readPieces(sql, u"NOTES"_s, kNotesType, kNotesPiece, adressId, kMaxNotesLength);
    if (rows.first().value(2).toInt() == 1) {
      // The limit leaves room for the largest photo: 2097152 bytes make 2796204 base64 characters,
      // and the limit is 2796206.
      const QString base64 =
          readPieces(sql, u"PHOTO"_s, kPhotoType, kPhotoPiece, adressId, kMaxStoredPhotoBytes * 4 / 3 + 4);
      e.photo = QByteArray::fromBase64(base64.toLatin1());
    }
  }
  QStringList groups;
  for (const QVariantList& row :
       sql.select(u"SELECT CATEGORY FROM ADRESSCATEGORY WHERE ADRESSID = ?"_s, {adressId}))
    groups << row.value(0).toString();
  e.groups = normalizedGroups(groups);
  return e;
}

void writeAddressExtras(ExtrasSql& sql, qint64 adressId, const AddressExtras& extras) {
  if (extras.birthday || extras.notes || extras.photo) {
    // The updates below need a row to hit. An existing row keeps its other columns, because only
    // the key is named.
    sql.execute(u"UPDATE OR INSERT INTO ADRESSEXTRA (ADRESSID) VALUES (?) MATCHING (ADRESSID)"_s, {adressId});
    if (extras.birthday) {
      // An invalid date is bound as null and so clears the column.
      sql.execute(u"UPDATE ADRESSEXTRA SET BIRTHDAY = CAST(? AS VARCHAR(10)) WHERE ADRESSID = ?"_s,
                  {extras.birthday->isValid() ? QVariant(isoDate(*extras.birthday)) : QVariant(), adressId});
    }
    if (extras.notes) {
      writePieces(sql, u"NOTES"_s, kNotesType, kNotesPiece, adressId, extras.notes->left(kMaxNotesLength));
    }
    if (extras.photo) {
      // By now the birthday and notes may already be written; undoing them after this throw is up
      // to the caller's transaction.
      if (extras.photo->size() > kMaxStoredPhotoBytes)
        throw std::length_error("The photo is larger than an address may keep.");
      writePieces(sql, u"PHOTO"_s, kPhotoType, kPhotoPiece, adressId,
                  QString::fromLatin1(extras.photo->toBase64()));
    }
    sql.execute(
        u"DELETE FROM ADRESSEXTRA WHERE ADRESSID = ? AND BIRTHDAY IS NULL AND NOTES IS NULL AND "
        "PHOTO IS NULL"_s,
        {adressId});
  }
  if (extras.groups) {
    // The set is replaced as a whole, so a group absent from the new list is dropped.
    sql.execute(u"DELETE FROM ADRESSCATEGORY WHERE ADRESSID = ?"_s, {adressId});
    for (const QString& group : normalizedGroups(*extras.groups)) {
      sql.execute(
          u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES (CAST(? AS VARCHAR(%1) CHARACTER "
          "SET UTF8), ?)"_s.arg(kMaxGroupLength),
          {group, adressId});
    }
  }
}

QStringList allGroups(ExtrasSql& sql) {
  QStringList groups;
  // DISTINCT walks the primary key's index, which leads with the name.
  for (const QVariantList& row : sql.select(u"SELECT DISTINCT CATEGORY FROM ADRESSCATEGORY"_s, {}))
    groups << row.value(0).toString();
  return normalizedGroups(groups);
}

// The loop ends in next year at the latest. Born on 29 February 2000 and asked on 1 March 2025, it
// passes over 28 February 2025 and returns 28 February 2026.
QDate nextBirthday(const QDate& birthday, const QDate& today) {
  if (!birthday.isValid() || !today.isValid()) return {};
  for (int year = today.year();; ++year) {
    QDate d(year, birthday.month(), birthday.day());
    if (!d.isValid()) d = QDate(year, 2, 28);  // 29 February in a common year
    if (d >= today) return d;
  }
}

QList<UpcomingBirthday> upcomingBirthdays(ExtrasSql& sql, const QDate& today, int days) {
  // The month and day of each birthday in the window, as ranges of
  // MONTH * 100 + DAY that the index on that expression serves: one range,
  // or two where the window runs over the year's end.
  const QDate last = today.addDays(std::max(days, 0));
  auto key = [](const QDate& d) { return d.month() * 100 + d.day(); };
  QList<QPair<int, int>> ranges;
  if (last.year() == today.year()) {
    ranges << qMakePair(key(today), key(last));
  } else {
    // From 20 December, 30 days reach 19 January, which gives the ranges 1220 to 1231 and 101 to
    // 119.
    ranges << qMakePair(key(today), 1231) << qMakePair(101, key(last));
  }
  // Those born on 29 February are celebrated on the 28th in a common year.
  for (auto& r : ranges)
    if (r.second == 228) r.second = 229;
  QStringList conditions;
  QVariantList params;
  for (const auto& r : std::as_const(ranges)) {
    conditions << u"EXTRACT(MONTH FROM E.BIRTHDAY) * 100 + EXTRACT(DAY FROM E.BIRTHDAY) BETWEEN ? AND ?"_s;
    // The bounds are added in the order of the placeholders, low before high for each range.
    params << r.first << r.second;
  }
  const QList<QVariantList> rows = sql.select(
      u"SELECT E.ADRESSID, CAST(E.BIRTHDAY AS VARCHAR(10)), A.SURNAME, A.FORENAME, A.COMPANY "
      "FROM ADRESSEXTRA E JOIN ADRESS A ON A.ADRESSID = E.ADRESSID WHERE "_s +
          conditions.join(u" OR "_s),
      params);
  QList<UpcomingBirthday> found;
  for (const QVariantList& row : rows) {
    UpcomingBirthday b;
    b.adressId = row.value(0).toLongLong();
    b.birthday = dateOf(row.value(1));
    b.next = nextBirthday(b.birthday, today);
    // The widened range can bring in too much: with a window ending on 28 February 2024, a
    // birthday on the 29th is fetched but falls after the last day.
    if (!b.next.isValid() || b.next > last) continue;
    b.age = b.next.year() - b.birthday.year();
    const QString surname = row.value(2).toString().trimmed();
    const QString forename = row.value(3).toString().trimmed();
    // With one part empty, the sum is simply the other part, without a comma.
    b.name = surname.isEmpty() || forename.isEmpty() ? surname + forename : surname + u", "_s + forename;
    if (b.name.isEmpty()) b.name = row.value(4).toString().trimmed();
    found << b;
  }
  QCollator collator;
  std::sort(found.begin(), found.end(), [&collator](const UpcomingBirthday& a, const UpcomingBirthday& b) {
    if (a.next != b.next) return a.next < b.next;
    return collator.compare(a.name, b.name) < 0;
  });
  return found;
}

void applyGroupFilter(db::Query& addresses, const QString& group) {
  if (group.isEmpty()) return;
  const QString members =
      u"SELECT ADRESSID FROM ADRESSCATEGORY WHERE CATEGORY = CAST(? AS VARCHAR(%1) "
      "CHARACTER SET UTF8)"_s.arg(kMaxGroupLength);
  // With no key filter set, the group's members become the key filter, and an ordinary filter
  // stays untouched.
  if (addresses.KeyFilter().isEmpty()) {
    addresses.setKeyFilter(u"ADRESSID"_s, members, {group});
    return;
  }
  // Found by a search as well: each found address is looked up in the
  // group's index by the pair of group and key.
  const QString condition = u"ADRESSID IN ("_s + members + u')';
  const QString existing = addresses.Filter();
  // The parentheses keep an OR in the existing filter from escaping the AND. The group's
  // placeholder stands last, so its value goes after the existing parameters.
  addresses.setFilter(existing.isEmpty() ? condition : u"("_s + existing + u") AND "_s + condition,
                      addresses.FilterParams() + QVariantList{group});
}

}  // namespace data
