#include "exchange/importbatch.h"

#include <QStringList>

#include "db/preparedstatement.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// The places of the block's input, in the order they are declared: the two
// counts, then each address's columns, then each contact's owner, title and
// two contents.
constexpr unsigned kCounts = 2;
constexpr unsigned kContactFields = 4;

unsigned addressPlace(int address, int column) {
  return kCounts + static_cast<unsigned>(address * kColumnCount + column);
}

unsigned contactPlace(int contact, unsigned field) {
  return kCounts + static_cast<unsigned>(AddressBatch::kAddresses * kColumnCount) +
         static_cast<unsigned>(contact) * kContactFields + field;
}

QString textType(const QHash<QString, int>& lengths, const QString& column) {
  // A column the catalogue did not describe still takes the widest value a
  // message allows without pushing the block past its size.
  return u"VARCHAR(%1) CHARACTER SET UTF8"_s.arg(qMax(1, lengths.value(column, 255)));
}

QString blockSql(const QHash<QString, int>& lengths) {
  QStringList inputs{u"NA INTEGER = ?"_s, u"NC INTEGER = ?"_s};
  QStringList names;
  for (int c = 0; c < kColumnCount; ++c) names << columnName(static_cast<Column>(c));
  for (int a = 0; a < AddressBatch::kAddresses; ++a)
    for (int c = 0; c < kColumnCount; ++c)
      inputs << u"A%1_%2 %3 = ?"_s.arg(a).arg(c).arg(textType(lengths, u"ADRESS."_s + names[c]));
  for (int k = 0; k < AddressBatch::kContacts; ++k) {
    inputs << u"K%1 INTEGER = ?"_s.arg(k);
    inputs << u"T%1 %2 = ?"_s.arg(k).arg(textType(lengths, u"CONTACT.TITLE"_s));
    inputs << u"X%1 %2 = ?"_s.arg(k).arg(textType(lengths, u"CONTACT.CONTENT1"_s));
    inputs << u"Y%1 %2 = ?"_s.arg(k).arg(textType(lengths, u"CONTACT.CONTENT2"_s));
  }
  QStringList outputs;
  for (int a = 0; a < AddressBatch::kAddresses; ++a) outputs << u"I%1 BIGINT"_s.arg(a);

  QString body;
  for (int a = 0; a < AddressBatch::kAddresses; ++a) {
    QStringList values;
    for (int c = 0; c < kColumnCount; ++c) values << u":A%1_%2"_s.arg(a).arg(c);
    body += u"  IF (NA > %1) THEN INSERT INTO ADRESS (%2) VALUES (%3) RETURNING ADRESSID INTO I%1;\n"_s.arg(a)
                .arg(names.join(u", "_s), values.join(u", "_s));
  }
  // A contact names its address by its place in the group.
  QStringList owners;
  for (int a = 0; a < AddressBatch::kAddresses; ++a) owners << u"%1, :I%1"_s.arg(a);
  for (int k = 0; k < AddressBatch::kContacts; ++k)
    body +=
        u"  IF (NC > %1) THEN INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) "
        "VALUES (DECODE(:K%1, %2), :T%1, :X%1, :Y%1);\n"_s.arg(k)
            .arg(owners.join(u", "_s));
  // A block with outputs is selectable: its one row carries the keys.
  return u"EXECUTE BLOCK (%1)\nRETURNS (%2)\nAS\nBEGIN\n%3  SUSPEND;\nEND"_s.arg(inputs.join(u", "_s),
                                                                                 outputs.join(u", "_s), body);
}

}  // namespace

AddressBatch::AddressBatch(db::Connection& connection, db::Transaction& transaction,
                           const QHash<QString, int>& lengths)
    : m_block(std::make_unique<db::PreparedStatement>(connection, transaction, blockSql(lengths))) {
  for (unsigned p = 0; p < m_block->parameterCount(); ++p) m_block->setNull(p);
}

AddressBatch::~AddressBatch() = default;

bool AddressBatch::hasRoomFor(qsizetype contacts) const {
  return m_addresses < kAddresses && m_contacts + contacts <= kContacts;
}

int AddressBatch::add(const std::array<std::optional<QString>, kColumnCount>& values,
                      const QList<Contact>& contacts) {
  const int a = m_addresses++;
  for (int c = 0; c < kColumnCount; ++c) {
    if (values[c])
      m_block->setText(addressPlace(a, c), *values[c]);
    else
      m_block->setNull(addressPlace(a, c));
  }
  for (const Contact& contact : contacts) {
    const int k = m_contacts++;
    m_block->setInteger(contactPlace(k, 0), a);
    m_block->setText(contactPlace(k, 1), contact.title);
    m_block->setText(contactPlace(k, 2), contact.content1);
    m_block->setText(contactPlace(k, 3), contact.content2);
  }
  return a;
}

QList<qint64> AddressBatch::flush() {
  QList<qint64> keys;
  if (m_addresses == 0) return keys;
  m_block->setInteger(0, m_addresses);
  m_block->setInteger(1, m_contacts);
  m_block->execute();
  for (int a = 0; a < m_addresses; ++a) keys << m_block->integer(a);
  // Places of this group left as they are would be written by none: the
  // counts say how many of them the next group uses.
  m_addresses = 0;
  m_contacts = 0;
  return keys;
}

}  // namespace exchange
