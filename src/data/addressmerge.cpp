/*
 * Folds one address into another inside a single transaction. The kept row takes the caller's
 * column values first, then the other's contacts are moved or dropped, then its extras are joined
 * in, and the other row is deleted last. The record versions readMergeAddress returns are what
 * mergeAddresses expects back: both the update and the delete name the version, so a row changed
 * in between matches nothing and the merge ends in an exception before the commit.
 */
#include "data/addressmerge.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include "data/addressextras.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "data/duplicatefinder.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// Another transaction holds an uncommitted change of the row.
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
constexpr long kDeadlock = 335544336;

// Either sign is enough: the title "Mail" makes an e-mail of a text without "@", and an "@" does
// so under any title.
bool isEmail(const QString& title, const QString& content1) {
  const QString t = title.trimmed().toLower();
  return t == u"email"_s || t == u"e-mail"_s || t == u"mail"_s || content1.contains(u'@');
}

// For a versioned statement that touched no row: a second look by key alone tells a deleted
// address from one whose version has moved on.
[[noreturn]] void raiseConflict(db::Connection& connection, qint64 id) {
  if (connection.SelectRows(u"SELECT 1 FROM ADRESS WHERE ADRESSID = ?"_s, {id}).isEmpty()) {
    throw db::DatabaseError(
        QCoreApplication::translate(
            "AddressMerge",
            "The address %1 was deleted by another user since the duplicates were listed, so nothing was "
            "merged.")
            .arg(id));
  }
  throw db::DatabaseError(QCoreApplication::translate(
                              "AddressMerge",
                              "The address %1 was changed by another user since the duplicates were listed, "
                              "so nothing was merged. Search again to see it as it is now.")
                              .arg(id));
}

// Runs a change of one address, turning another user's uncommitted change of
// it into a readable answer.
qint64 changeAddress(db::Connection& connection, qint64 id, const QString& sql, const QVariantList& params) {
  try {
    return connection.ExecuteDirect(sql, params);
  } catch (const db::DatabaseError& e) {
    // Other database errors pass unchanged. The three conflicts get a new text but keep their
    // codes and SQL state, so a caller can still tell them apart.
    if (e.gdsCode() != kLockConflict && e.gdsCode() != kUpdateConflict && e.gdsCode() != kDeadlock) throw;
    throw db::DatabaseError(
        QCoreApplication::translate(
            "AddressMerge",
            "The address %1 is being changed by another user right now, so nothing was merged. Try again "
            "later.")
            .arg(id),
        e.sqlCode(), e.gdsCode(), e.sqlState());
  }
}

// The order by key decides which of two equal contacts of the dropped address is moved: the one
// with the lower CONTACTID comes first.
QList<MergeContact> contactsOf(db::Connection& connection, qint64 id) {
  QList<MergeContact> contacts;
  const QList<QVariantList> rows = connection.SelectRows(
      u"SELECT CONTACTID, TITLE, CONTENT1, CONTENT2 FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID"_s,
      {id});
  for (const QVariantList& row : rows) {
    contacts.append({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                     row.value(3).toString()});
  }
  return contacts;
}

}  // namespace

// Holds only what has to change on the kept address: a field stays unset where the kept value
// stands. Birthday and photo are taken over only if the kept address has none, while notes and
// groups are joined.
AddressExtras mergedExtras(const AddressExtras& kept, const AddressExtras& other) {
  AddressExtras merged;
  const QDate keptBirthday = kept.birthday.value_or(QDate());
  const QDate otherBirthday = other.birthday.value_or(QDate());
  if (!keptBirthday.isValid() && otherBirthday.isValid()) merged.birthday = otherBirthday;
  const QString keptNotes = kept.notes.value_or(QString());
  const QString otherNotes = other.notes.value_or(QString());
  // Kept "Call first" and other "Pays late" become both texts with a blank line between; notes
  // that differ only in outer blanks leave the field unset.
  if (!otherNotes.trimmed().isEmpty() && keptNotes.trimmed() != otherNotes.trimmed())
    merged.notes = keptNotes.trimmed().isEmpty() ? otherNotes : keptNotes + u"\n\n"_s + otherNotes;
  const QByteArray keptPhoto = kept.photo.value_or(QByteArray());
  const QByteArray otherPhoto = other.photo.value_or(QByteArray());
  if (keptPhoto.isEmpty() && !otherPhoto.isEmpty()) merged.photo = otherPhoto;
  const QStringList keptGroups = kept.groups.value_or(QStringList());
  const QStringList groups = normalizedGroups(keptGroups + other.groups.value_or(QStringList()));
  // Compared in normalized form, so a different order or a repeated name alone is no change.
  if (groups != normalizedGroups(keptGroups)) merged.groups = groups;
  return merged;
}

// The order is a contract: the SELECT, the values of MergeAddress and the parameters of the UPDATE
// are matched to these columns by position alone.
const QStringList& mergeColumns() {
  static const QStringList columns{u"LOOKUP"_s,      u"SALUTATION"_s, u"TITLE"_s,   u"FORENAME"_s,
                                   u"MIDDLENAME"_s,  u"SURNAME"_s,    u"COMPANY"_s, u"ADRESSLINE1"_s,
                                   u"ADRESSLINE2"_s, u"POSTCODE"_s,   u"CITY"_s,    u"COUNTRY"_s};
  return columns;
}

MergeAddress readMergeAddress(db::Connection& connection, qint64 id) {
  const QList<QVariantList> rows = connection.SelectRows(
      u"SELECT %1, RDB$RECORD_VERSION FROM ADRESS WHERE ADRESSID = ?"_s.arg(mergeColumns().join(u", "_s)),
      {id});
  if (rows.isEmpty()) {
    throw db::DatabaseError(
        QCoreApplication::translate(
            "AddressMerge", "The address %1 was deleted by another user since the duplicates were listed.")
            .arg(id));
  }
  MergeAddress address;
  address.id = id;
  // The twelve columns are values 0 to 11; the record version selected behind them is value 12.
  address.values = rows.first().mid(0, mergeColumns().size());
  address.version = rows.first().value(mergeColumns().size());
  address.contacts = contactsOf(connection, id);
  return address;
}

// Two contacts count as the same when these keys are equal. The prefix keeps e-mails, numbers and
// other texts apart; an empty key means there is nothing to compare.
QString contactIdentity(const QString& title, const QString& content1) {
  const QString text = content1.trimmed();
  if (text.isEmpty()) return {};
  if (isEmail(title, text)) return u"e:"_s + text.toLower();
  QString digits;
  for (QChar c : text) {
    if (c.isDigit()) digits.append(c);
  }
  // "0049 151 234567" and "+49 151 234567" both give "49151234567"; "0151 234567" keeps its single
  // zero and remains a different key.
  if (digits.startsWith(u"00"_s)) digits.remove(0, 2);
  // What holds a few digits among words is no number to compare by digits.
  bool numberOnly = true;
  for (QChar c : text) {
    if (!c.isDigit() && !u" -/()+.\t"_s.contains(c)) numberOnly = false;
  }
  // A number with too few digits is compared as text, where blanks and dashes count.
  if (numberOnly && digits.size() >= DuplicateFinder::kMinPhoneDigits) return u"p:"_s + digits;
  return u"t:"_s + text.toLower();
}

// Expects `values` in the order of mergeColumns() and each version as read together with its row.
// Wrong arguments are refused before the transaction begins.
MergeResult mergeAddresses(db::Connection& connection, qint64 keep, const QVariant& keepVersion, qint64 drop,
                           const QVariant& dropVersion, const QVariantList& values) {
  if (keep == drop) throw std::invalid_argument("An address cannot be merged with itself.");
  if (values.size() != mergeColumns().size())
    throw std::invalid_argument("A merge needs one value for each address column.");
  MergeResult result;
  db::TransactionScope scope(connection);

  // The kept address first: its row is then ours until the commit, and one
  // another user changed since the list was made stops everything.
  QStringList assignments;
  for (const QString& column : mergeColumns()) assignments.append(column + u" = ?"_s);
  QVariantList params = values;
  params << keep << keepVersion;
  if (changeAddress(connection, keep,
                    u"UPDATE ADRESS SET %1 WHERE ADRESSID = ? AND RDB$RECORD_VERSION = ?"_s.arg(
                        assignments.join(u", "_s)),
                    params) == 0) {
    raiseConflict(connection, keep);
  }

  // Each value once: what the kept address has already goes with the other,
  // unless it carries a second line the kept one lacks.
  QHash<QString, QSet<QString>> kept;
  // Maps each identity to the second lines already seen with it, trimmed and in lower case.
  for (const MergeContact& c : contactsOf(connection, keep)) {
    const QString identity = contactIdentity(c.title, c.content1);
    if (!identity.isEmpty()) kept[identity].insert(c.content2.trimmed().toLower());
  }
  for (const MergeContact& c : contactsOf(connection, drop)) {
    const QString identity = contactIdentity(c.title, c.content1);
    const QString second = c.content2.trimmed().toLower();
    const auto found = kept.constFind(identity);
    // If the kept address has the number with "Office", the same number with "office" or no second
    // line is deleted, while one with "Home" is moved.
    if (!identity.isEmpty() && found != kept.constEnd() && (second.isEmpty() || found->contains(second))) {
      connection.ExecuteDirect(u"DELETE FROM CONTACT WHERE CONTACTID = ?"_s, {c.id});
      ++result.contactsDropped;
      continue;
    }
    connection.ExecuteDirect(u"UPDATE CONTACT SET ADRESSID = ? WHERE CONTACTID = ?"_s, {keep, c.id});
    // Remembered at once, so a repeat among the other address's own contacts is dropped too.
    if (!identity.isEmpty()) kept[identity].insert(second);
    ++result.contactsMoved;
  }

  // The delete cascades to the other's birthday, notes, photo and groups: the
  // kept address takes them first.
  ConnectionSql sql(connection);
  const AddressExtras other = readAddressExtras(sql, drop);
  if (other.holdsAny()) writeAddressExtras(sql, keep, mergedExtras(readAddressExtras(sql, keep), other));

  // A change to the other address since its version was read stops the merge here, with none of
  // the steps above committed yet.
  if (changeAddress(connection, drop, u"DELETE FROM ADRESS WHERE ADRESSID = ? AND RDB$RECORD_VERSION = ?"_s,
                    {drop, dropVersion}) == 0) {
    raiseConflict(connection, drop);
  }
  // The version a row gets is the number of the transaction that wrote it.
  result.keptVersion =
      connection.SelectRows(u"SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"_s).value(0).value(0);
  // Must follow the query above: after the commit, CURRENT_TRANSACTION would no longer be the
  // number of the transaction that wrote the row.
  scope.commit();
  return result;
}

}  // namespace data
