/*
 * Splits long UTF-8 text into pieces small enough for one SQL parameter, appends them to a blob
 * column and reads them back in the same steps. The caller's own statement handles the first
 * piece; `StoredText` prepares its append and read statements only when a text needs more than
 * that.
 */
#include "sync/storedtext.h"

#include "db/preparedstatement.h"

using namespace Qt::StringLiterals;

namespace carddav {

QString pieceType() { return u"VARCHAR(%1) CHARACTER SET UTF8"_s.arg(kTextPiece); }

QByteArray validUtf8(const QByteArray& text) {
  QByteArray out = QString::fromUtf8(text).toUtf8();
  // Nothing to mend: keep the bytes the caller gave, not a copy.
  return out == text ? text : out;
}

QList<QByteArray> textPieces(const QByteArray& utf8) {
  QList<QByteArray> pieces;
  qsizetype start = 0;
  int characters = 0;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character. Skipping them counts characters rather than
    // bytes and lets a cut fall only where a character starts.
    const bool continuation = (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
    if (continuation) continue;
    // The cut waits for the next character, so exactly 8000 make one piece with no empty one after
    // it; 17000 make 8000, 8000 and 1000.
    if (characters == kTextPiece) {
      pieces << utf8.mid(start, i - start);
      start = i;
      characters = 0;
    }
    ++characters;
  }
  pieces << utf8.mid(start);
  return pieces;
}

StoredText::StoredText(db::Connection& connection, db::Transaction& transaction, const QString& table,
                       const QString& key, const QString& column)
    : m_connection(connection),
      m_transaction(transaction),
      m_append(u"UPDATE %1 SET %3 = %3 || CAST(? AS %4) WHERE %2 = ?"_s.arg(table, key, column, pieceType())),
      m_read(u"SELECT CAST(SUBSTRING(%3 FROM CAST(? AS INTEGER) FOR %4) AS %5) FROM %1 WHERE %2 = ?"_s
                 .arg(table, key, column)
                 .arg(kTextPiece)
                 .arg(pieceType())) {}

StoredText::~StoredText() = default;

// The first piece must already be in the row: appending to a NULL column would leave it NULL.
void StoredText::appendRest(qint64 key, const QList<QByteArray>& pieces) {
  if (pieces.size() < 2) return;
  if (!m_appendStatement)
    m_appendStatement = std::make_unique<db::PreparedStatement>(m_connection, m_transaction, m_append);
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    m_appendStatement->setUtf8(0, std::string_view(pieces[i].constData(), std::size_t(pieces[i].size())));
    m_appendStatement->setInteger(1, key);
    m_appendStatement->execute();
  }
}

QByteArray StoredText::readRest(qint64 key, QByteArray first, qint64 characters, qsizetype limit) {
  if (characters <= kTextPiece) return first;
  if (!m_readStatement)
    m_readStatement = std::make_unique<db::PreparedStatement>(m_connection, m_transaction, m_read);
  // SUBSTRING counts from 1, so 17000 characters are read from 8001 and 16001. The limit is
  // checked before each piece, and the last one may overshoot it until the final trim.
  for (qint64 from = kTextPiece + 1; from <= characters && first.size() < limit; from += kTextPiece) {
    m_readStatement->setInteger(0, from);
    m_readStatement->setInteger(1, key);
    m_readStatement->open();
    const bool found = m_readStatement->fetch();
    const QString piece = found ? m_readStatement->text(0) : QString();
    m_readStatement->close();
    // A missing row or a text shorter than `characters` ends the reading here.
    if (piece.isEmpty()) break;
    first += piece.toUtf8();
  }
  return first.left(limit);
}

}  // namespace carddav
