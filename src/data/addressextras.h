#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "data/addressgroups.h"

namespace db {
class Connection;
class PreparedStatement;
class Query;
class Transaction;
}  // namespace db

namespace data {

// What an address carries beyond the described columns: birthday, notes,
// photo and groups, kept in ADRESSEXTRA and ADRESSCATEGORY. A part that is
// not set (nullopt) is not touched by a write, so an import changes only what
// its file carries; a set but empty part (invalid date, empty text, no groups)
// clears what is stored.
struct AddressExtras {
  std::optional<QDate> birthday;
  std::optional<QString> notes;
  // JPEG or PNG, already bounded (see boundedPhoto).
  std::optional<QByteArray> photo;
  std::optional<QStringList> groups;

  bool carriesAny() const { return birthday || notes || photo || groups; }
  // Whether anything is stored in it, as opposed to carried empty.
  bool holdsAny() const {
    return (birthday && birthday->isValid()) || (notes && !notes->isEmpty()) ||
           (photo && !photo->isEmpty()) || (groups && !groups->isEmpty());
  }
  bool operator==(const AddressExtras&) const = default;
};

// The longest notes an address keeps, in characters; a longer text is cut.
inline constexpr int kMaxNotesLength = 32000;
// The most bytes a stored photo may have; a bounded photo stays far below.
inline constexpr qsizetype kMaxStoredPhotoBytes = 2 * 1024 * 1024;

// Runs the statements of the extras, either in the connection's own
// transaction (the one a TransactionScope holds, so the extras go with the
// address they belong to) or in a transaction the caller owns (import,
// export). Parameters carry integers and text only; the statements cast them.
class ExtrasSql {
 public:
  virtual ~ExtrasSql() = default;
  virtual QList<QVariantList> select(const QString& sql, const QVariantList& params) = 0;
  virtual void execute(const QString& sql, const QVariantList& params) = 0;
};

class ConnectionSql : public ExtrasSql {
 public:
  explicit ConnectionSql(db::Connection& connection) : m_connection(connection) {}
  QList<QVariantList> select(const QString& sql, const QVariantList& params) override;
  void execute(const QString& sql, const QVariantList& params) override;

 private:
  db::Connection& m_connection;
};

// Prepares each statement once for the transaction's life.
class TransactionSql : public ExtrasSql {
 public:
  TransactionSql(db::Connection& connection, db::Transaction& transaction);
  ~TransactionSql() override;
  QList<QVariantList> select(const QString& sql, const QVariantList& params) override;
  void execute(const QString& sql, const QVariantList& params) override;

 private:
  db::PreparedStatement& prepared(const QString& sql, const QVariantList& params);

  db::Connection& m_connection;
  db::Transaction& m_transaction;
  QHash<QString, std::shared_ptr<db::PreparedStatement>> m_statements;
};

// Every part of the address's extras; empty parts where nothing is stored.
AddressExtras readAddressExtras(ExtrasSql& sql, qint64 adressId);
// Writes the parts `extras` carries. The row of an address that then holds
// nothing is removed.
void writeAddressExtras(ExtrasSql& sql, qint64 adressId, const AddressExtras& extras);
// Every group any address belongs to, in linguistic order.
QStringList allGroups(ExtrasSql& sql);

// The day the birthday is next celebrated, today included: on 28 February
// for a birthday on 29 February in a year without one.
QDate nextBirthday(const QDate& birthday, const QDate& today);

struct UpcomingBirthday {
  qint64 adressId = 0;
  QString name;  // surname, forename, or the company
  QDate birthday;
  QDate next;
  int age = 0;  // the age reached on `next`
};
// The addresses whose birthday falls from today to `days` days after it,
// soonest first, then by name.
QList<UpcomingBirthday> upcomingBirthdays(ExtrasSql& sql, const QDate& today, int days = 30);

// Narrows the address dataset, on top of whatever filter it has, to the
// members of `group`; an empty group name leaves it as it is. The members are
// read from the group's index.
void applyGroupFilter(db::Query& addresses, const QString& group);

}  // namespace data
