/*
 * Builds a database of a requested size under a temporary name and renames it once it is complete.
 * The schema and triggers come first, then all rows in one transaction, then the key generators
 * are set past the rows. Row contents depend only on the running index passed to RowShapes, so
 * this code adds nothing random of its own.
 */
#include "databasegenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "benchdatabase.h"
#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "rowshapes.h"

namespace bench {

namespace {

void insertRows(db::Connection& connection, qint64 addresses, qint64 contacts) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  {
    db::PreparedStatement address(
        connection, transaction,
        QStringLiteral("INSERT INTO ADRESS (ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, "
                       "MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY, "
                       "COUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // LOOKUP, SALUTATION and TITLE stay NULL, as in every demo row.
    for (qint64 i = 0; i < addresses; ++i) {
      const AddressRow r = RowShapes::address(i);
      // Parameter numbers count from 0 in the order of the column list: 0 is ADRESSID and 4 is
      // FORENAME. Numbers 1 to 3 are the columns left NULL.
      address.setInteger(0, r.id);
      address.setUtf8(4, r.forename);
      address.setUtf8(5, r.middlename);
      address.setUtf8(6, r.surname);
      address.setUtf8(7, r.company);
      address.setUtf8(8, r.adressline1);
      address.setUtf8(9, r.adressline2);
      address.setUtf8(10, r.postcode);
      address.setUtf8(11, r.city);
      address.setUtf8(12, r.country);
      address.execute();
    }
    db::PreparedStatement contact(
        connection, transaction,
        QStringLiteral("INSERT INTO CONTACT (CONTACTID, ADRESSID, TITLE, CONTENT1, CONTENT2) "
                       "VALUES (?, ?, ?, ?, ?)"));
    // Contacts come grouped by address, as they were entered; once every
    // address has its share, further ones go round again from the first.
    qint64 made = 0;
    for (qint64 a = 0; made < contacts; ++a) {
      // With 3 addresses, a = 3 leads back to owner 0. The share is drawn from a and not from the
      // owner, so an address may get a different number in the next round.
      const qint64 owner = a % addresses;
      const int count = RowShapes::contactCount(a);
      // The second condition cuts the last share short: with 5 contacts wanted and shares of 3 and
      // 3, the second address gets 2. The outer loop ends only when made reaches contacts, so the
      // shares must not stay at zero.
      for (int nth = 0; nth < count && made < contacts; ++nth, ++made) {
        const ContactRow r = RowShapes::contact(made, owner, nth);
        contact.setInteger(0, r.id);
        contact.setInteger(1, r.adressId);
        contact.setUtf8(2, r.title);
        contact.setUtf8(3, r.content1);
        contact.setUtf8(4, r.content2);
        contact.execute();
      }
    }
  }
  // Both prepared statements are gone by now, as the block above has ended. Nothing is committed
  // before this point, so an exception earlier on means no commit of a partial set of rows.
  transaction.commit();
}

}  // namespace

GeneratedDatabase DatabaseGenerator::generate(const QString& path, qint64 addresses, qint64 contacts) const {
  if (addresses < 0 || contacts < 0) throw std::invalid_argument("Row counts must not be negative.");
  // insertRows takes the owner modulo the address count, which would divide by zero here. Zero for
  // both counts is allowed and gives a database without generated rows.
  if (contacts > 0 && addresses == 0) throw std::invalid_argument("Contacts need at least one address.");
  const QString target = QFileInfo(path).absoluteFilePath();
  if (QFileInfo::exists(target))
    throw std::runtime_error("The file " + target.toStdString() + " exists already.");
  // Built under another name, so an interrupted run never leaves a file that
  // looks finished.
  const QString partial = target + QStringLiteral(".partial");
  // Clears what an interrupted run left behind, since the create below needs the name to be free.
  QFile::remove(partial);

  QElapsedTimer timer;
  timer.start();
  {
    // The block makes sure the connection is closed and destroyed before the file is renamed.
    db::Connection connection;
    configureConnection(connection, m_clientLibrary, partial, true);
    connection.Connect();
    connection.Properties().clear();
    runProgramScripts(connection, false);
    insertRows(connection, addresses, contacts);
    // Later inserts through the program draw keys after the generated ones.
    connection.ExecuteDirect(QStringLiteral("SET GENERATOR GEN_ADRESSID TO %1").arg(addresses));
    // After 2000 contacts the generator stands at 2000, so the next step of one gives 2001.
    connection.ExecuteDirect(QStringLiteral("SET GENERATOR GEN_CONTACTID TO %1").arg(contacts));
    connection.Disconnect();
  }
  // QFile::rename does not overwrite, so a target that appeared in the meantime also ends here,
  // with the finished data still under the .partial name.
  if (!QFile::rename(partial, target)) {
    throw std::runtime_error("Cannot move the new database to " + target.toStdString());
  }
  GeneratedDatabase result;
  result.addresses = addresses;
  result.contacts = contacts;
  result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  result.fileBytes = QFileInfo(target).size();
  return result;
}

}  // namespace bench
