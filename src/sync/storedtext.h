#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace db {
class Connection;
class PreparedStatement;
class Transaction;
}  // namespace db

namespace carddav {

// A text parameter travels as UTF-8 with room for four bytes a character, so
// the server takes at most 8191 characters in one; longer texts (a card with
// a photo, a note) go into their blob column in pieces of this many.
inline constexpr int kTextPiece = 8000;

// The SQL type one piece is cast to, in statements that write or read one.
QString pieceType();

// The text as valid UTF-8: a server's stray bytes become U+FFFD, since a
// text column refuses what is not UTF-8.
QByteArray validUtf8(const QByteArray& text);

// UTF-8 cut into pieces of at most kTextPiece characters, never inside one;
// one empty piece for an empty text.
QList<QByteArray> textPieces(const QByteArray& utf8);

// One text blob column of a table with a BIGINT key: a statement writes its
// first piece (or reads it with its length in characters), and this writes
// or reads the rest.
class StoredText {
 public:
  StoredText(db::Connection& connection, db::Transaction& transaction, const QString& table,
             const QString& key, const QString& column);
  ~StoredText();
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;

  // Appends pieces[1..] to what the row holds.
  void appendRest(qint64 key, const QList<QByteArray>& pieces);
  // The whole text, given its first piece and its length in characters; at
  // most `limit` bytes are read.
  QByteArray readRest(qint64 key, QByteArray first, qint64 characters, qsizetype limit);

 private:
  db::Connection& m_connection;
  db::Transaction& m_transaction;
  QString m_append;
  QString m_read;
  std::unique_ptr<db::PreparedStatement> m_appendStatement;
  std::unique_ptr<db::PreparedStatement> m_readStatement;
};

}  // namespace carddav
