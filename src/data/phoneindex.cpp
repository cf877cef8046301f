#include "data/phoneindex.h"

#include <phonenumbers/phonenumberutil.h>

#include <QHash>
#include <QLocale>
#include <QSet>
#include <limits>
#include <vector>

#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"

using namespace Qt::StringLiterals;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace data {

namespace {

// The widest form: "+", a country code of up to three digits and fifteen more.
constexpr int kFormLength = 24;
// Contacts per transaction while the index catches up.
constexpr int kBatch = 20000;
// FILLED_TO once every contact that existed before the index has been entered.
constexpr qint64 kFilled = std::numeric_limits<qint64>::max();

bool isPhoneCharacter(QChar c) {
  return c.isDigit() || c.isSpace() || c == u'+' || c == u'-' || c == u'/' || c == u'(' || c == u')' ||
         c == u'.';
}

// The digits of a text, any script's digits as ASCII, as libphonenumber reads them.
QString digitsOf(const QString& text) {
  std::string digits = text.toStdString();
  PhoneNumberUtil::GetInstance()->NormalizeDigitsOnly(&digits);
  return QString::fromStdString(digits);
}

QHash<QString, QString> buildCountryNames() {
  QHash<QString, QString> regions;
  for (int t = 1; t <= static_cast<int>(QLocale::LastTerritory); ++t) {
    const auto territory = static_cast<QLocale::Territory>(t);
    const QString code = QLocale::territoryToCode(territory);
    if (code.size() != 2) continue;
    regions.insert(code.toCaseFolded(), code);
    regions.insert(QLocale::territoryToString(territory).toCaseFolded(), code);
    // The country as its own people write it: "Deutschland", "Österreich".
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, territory)) {
      const QString native = locale.nativeTerritoryName();
      if (!native.isEmpty()) regions.insert(native.toCaseFolded(), code);
    }
  }
  return regions;
}

struct Pending {
  qint64 contact = 0;
  bool exists = false;
  QString content;
  QString country;
};

void writeForms(db::PreparedStatement& remove, db::PreparedStatement& insert, const Pending& p) {
  remove.setInteger(0, p.contact);
  remove.execute();
  if (!p.exists) return;
  for (const QString& form : phoneForms(p.content, p.country)) {
    insert.setInteger(0, p.contact);
    insert.setText(1, form);
    insert.execute();
  }
}

// Enters the contacts the triggers noted; false when there were none.
bool catchUpNoted(db::Connection& connection) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  std::vector<Pending> batch;
  {
    db::PreparedStatement noted(
        connection, transaction,
        // In no order: a sort would read every note for each batch.
        u"SELECT FIRST %1 P.CONTACTID, C.CONTACTID, C.CONTENT1, (SELECT A.COUNTRY FROM ADRESS A WHERE "
        "A.ADRESSID = C.ADRESSID) FROM CONTACTPHONE_PENDING P LEFT JOIN CONTACT C ON C.CONTACTID = P.CONTACTID"_s
            .arg(kBatch));
    noted.open();
    while (noted.fetch()) {
      batch.push_back({noted.integer(0), !noted.isNull(1), noted.isNull(2) ? QString() : noted.text(2),
                       noted.isNull(3) ? QString() : noted.text(3)});
    }
    noted.close();
  }
  if (batch.empty()) return false;
  {
    db::PreparedStatement remove(connection, transaction, u"DELETE FROM CONTACTPHONE WHERE CONTACTID = ?"_s);
    db::PreparedStatement insert(connection, transaction,
                                 u"INSERT INTO CONTACTPHONE (CONTACTID, DIGITS) VALUES (?, ?)"_s);
    db::PreparedStatement done(connection, transaction,
                               u"DELETE FROM CONTACTPHONE_PENDING WHERE CONTACTID = ?"_s);
    QSet<qint64> entered;
    for (const Pending& p : batch) {
      // A contact noted twice is entered once.
      if (entered.contains(p.contact)) continue;
      entered.insert(p.contact);
      writeForms(remove, insert, p);
      done.setInteger(0, p.contact);
      done.execute();
    }
  }
  transaction.commit();
  return true;
}

// Enters the next batch of the contacts that existed before the index, in key
// order from where the last batch stopped; false when all are in.
bool catchUpExisting(db::Connection& connection) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  qint64 filledTo = std::numeric_limits<qint64>::min();
  {
    db::PreparedStatement mark(connection, transaction, u"SELECT FILLED_TO FROM CONTACTPHONE_FILL"_s);
    mark.open();
    if (mark.fetch()) filledTo = mark.integer(0);
    mark.close();
  }
  if (filledTo == kFilled) return false;
  std::vector<Pending> batch;
  {
    db::PreparedStatement existing(
        connection, transaction,
        // One table in the FROM clause, so the server walks its key in order
        // instead of sorting every contact left for each batch.
        u"SELECT FIRST %1 C.CONTACTID, C.CONTENT1, (SELECT A.COUNTRY FROM ADRESS A WHERE A.ADRESSID = "
        "C.ADRESSID) FROM CONTACT C WHERE C.CONTACTID > ? ORDER BY C.CONTACTID"_s.arg(kBatch));
    existing.setInteger(0, filledTo);
    existing.open();
    while (existing.fetch()) {
      batch.push_back({existing.integer(0), true, existing.isNull(1) ? QString() : existing.text(1),
                       existing.isNull(2) ? QString() : existing.text(2)});
    }
    existing.close();
  }
  {
    // Only adds: a contact changed since the index exists was noted and is
    // entered anew from the notes, so nothing stale is left to delete here,
    // and the e-mail addresses cost no statement at all.
    db::PreparedStatement add(
        connection, transaction,
        u"UPDATE OR INSERT INTO CONTACTPHONE (CONTACTID, DIGITS) VALUES (?, ?) MATCHING (CONTACTID, DIGITS)"_s);
    for (const Pending& p : batch) {
      for (const QString& form : phoneForms(p.content, p.country)) {
        add.setInteger(0, p.contact);
        add.setText(1, form);
        add.execute();
      }
    }
    db::PreparedStatement mark(
        connection, transaction,
        u"UPDATE OR INSERT INTO CONTACTPHONE_FILL (ONLY_ROW, FILLED_TO) VALUES (1, ?) MATCHING (ONLY_ROW)"_s);
    mark.setInteger(0, batch.empty() ? kFilled : batch.back().contact);
    mark.execute();
  }
  transaction.commit();
  return !batch.empty();
}

}  // namespace

QStringList phoneIndexStatements() {
  return {
      u"CREATE TABLE CONTACTPHONE (CONTACTID BIGINT NOT NULL, DIGITS VARCHAR(%1) CHARACTER SET ASCII NOT "
      u"NULL, "
      "CONSTRAINT PK_CONTACTPHONE PRIMARY KEY (CONTACTID, DIGITS), "
      "CONSTRAINT FK_CONTACTPHONE_CONTACT FOREIGN KEY (CONTACTID) REFERENCES CONTACT (CONTACTID) "
      "ON DELETE CASCADE ON UPDATE CASCADE)"_s.arg(kFormLength),
      u"CREATE INDEX CONTACTPHONE_DIGITS ON CONTACTPHONE (DIGITS)"_s,
      // A person searched by name, either way round ("anna beck", "becker
      // anna"), is read from one of these in order.
      u"CREATE INDEX ADRESS_FORENAME_SURNAME_CI ON ADRESS COMPUTED BY ((COALESCE(TRIM(FORENAME), '') || ' ' "
      u"|| "
      "COALESCE(TRIM(SURNAME), '')) COLLATE UNICODE_CI_AI)"_s,
      u"CREATE INDEX ADRESS_SURNAME_FORENAME_CI ON ADRESS COMPUTED BY ((COALESCE(TRIM(SURNAME), '') || ' ' "
      u"|| "
      "COALESCE(TRIM(FORENAME), '')) COLLATE UNICODE_CI_AI)"_s,
      // Contacts whose forms must be made anew. No key: triggers of several
      // writers note the same contact without waiting for each other.
      u"CREATE TABLE CONTACTPHONE_PENDING (CONTACTID BIGINT NOT NULL)"_s,
      u"CREATE INDEX CONTACTPHONE_PENDING_CONTACT ON CONTACTPHONE_PENDING (CONTACTID)"_s,
      // How far the contacts older than the index have been entered.
      u"CREATE TABLE CONTACTPHONE_FILL (ONLY_ROW SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY CHECK (ONLY_ROW = "
      u"1), "
      "FILLED_TO BIGINT NOT NULL)"_s,
      // libphonenumber runs in the program, not in the server: a trigger can
      // only note what changed, by any writer, for the program to enter.
      u"CREATE TRIGGER CONTACTPHONE_NOTE_CONTACT FOR CONTACT ACTIVE AFTER INSERT OR UPDATE POSITION 100 AS "
      "BEGIN "
      "  IF (INSERTING OR NEW.CONTENT1 IS DISTINCT FROM OLD.CONTENT1 OR NEW.ADRESSID IS DISTINCT FROM "
      "OLD.ADRESSID OR NEW.CONTACTID <> OLD.CONTACTID) THEN "
      "    INSERT INTO CONTACTPHONE_PENDING (CONTACTID) VALUES (NEW.CONTACTID); "
      "END"_s,
      u"CREATE TRIGGER CONTACTPHONE_NOTE_ADRESS FOR ADRESS ACTIVE AFTER UPDATE POSITION 100 AS "
      "BEGIN "
      "  IF (NEW.COUNTRY IS DISTINCT FROM OLD.COUNTRY) THEN "
      "    INSERT INTO CONTACTPHONE_PENDING (CONTACTID) SELECT CONTACTID FROM CONTACT WHERE ADRESSID = "
      "NEW.ADRESSID; "
      "END"_s,
  };
}

QString regionOfCountry(const QString& country) {
  static const QHash<QString, QString> names = buildCountryNames();
  return names.value(country.trimmed().toCaseFolded(), u"ZZ"_s);
}

QStringList phoneForms(const QString& content, const QString& country) {
  const QString text = content.trimmed();
  if (text.isEmpty() || text.contains(u'@')) return {};
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  const QString region = regionOfCountry(country);
  QStringList forms;
  auto add = [&forms](const QString& form) {
    if (!form.isEmpty() && form != u"+"_s && form.size() <= kFormLength && !forms.contains(form))
      forms << form;
  };
  PhoneNumber number;
  if (util.Parse(text.toStdString(), region.toStdString(), &number) == PhoneNumberUtil::NO_PARSING_ERROR &&
      util.IsPossibleNumber(number)) {
    std::string national;
    util.GetNationalSignificantNumber(number, &national);
    const QString nsn = QString::fromStdString(national);
    add(u'+' + QString::number(number.country_code()) + nsn);
    add(nsn);
    if (number.country_code() == util.GetCountryCodeForRegion(region.toStdString())) {
      std::string trunk;
      util.GetNddPrefixForRegion(region.toStdString(), true, &trunk);
      add(QString::fromStdString(trunk) + nsn);
    }
    return forms;
  }
  // A number with no country to read it by is found as written.
  if (std::all_of(text.begin(), text.end(), isPhoneCharacter)) add(phoneSearchKey(text));
  return forms;
}

QString phoneSearchKey(const QString& term) {
  const QString text = term.trimmed();
  if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isPhoneCharacter)) return {};
  QString digits = digitsOf(text);
  if (digits.isEmpty()) return {};
  if (text.startsWith(u'+')) return u'+' + digits;
  // "00" is the way out of the country nearly everywhere.
  if (digits.startsWith(u"00"_s) && text.startsWith(u"00"_s)) return u'+' + digits.mid(2);
  return digits;
}

bool phoneIndexBehind(db::Connection& connection) {
  const QList<QVariantList> rows = connection.SelectRows(
      u"SELECT (SELECT FILLED_TO FROM CONTACTPHONE_FILL), "
      "(SELECT FIRST 1 CONTACTID FROM CONTACTPHONE_PENDING) FROM RDB$DATABASE"_s);
  if (rows.isEmpty()) return true;
  const QVariantList& row = rows.first();
  return row.value(0).isNull() || row.value(0).toLongLong() != kFilled || !row.value(1).isNull();
}

void catchUpPhoneIndex(db::Connection& connection) {
  while (catchUpNoted(connection)) {
  }
  while (catchUpExisting(connection)) {
  }
}

}  // namespace data
