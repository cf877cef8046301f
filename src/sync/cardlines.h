#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "exchange/vcardtext.h"

namespace carddav {

// One content line of a card as the server sent it. `raw` holds its physical
// lines with their line ends, folded as they came, so that a line nobody
// touches goes back byte for byte; the other members are what it says.
struct CardLine {
  QByteArray raw;
  QByteArray rawName;           // as spelled, with its group: "item1.TEL"
  QByteArray name;              // upper case, without the group; empty for a blank line
  QList<QByteArray> rawParams;  // each parameter as spelled, without its ';'
  QByteArray value;             // unfolded, still escaped and encoded as the line says

  // Replacements and additions, written in place of `raw` and around it.
  bool removed = false;
  bool rewritten = false;
  QByteArray preceding;
  QByteArray following;

  // The values of parameter `key` (upper case), with vCard 2.1's bare types and
  // encodings taken as TYPE and ENCODING; TYPE values in lower case.
  QList<QByteArray> param(const QByteArray& key) const;
  // The value decoded (quoted-printable, CHARSET) and cleaned the way the file
  // reader does it; escapes are still there.
  QString text() const;
  bool isBase64Photo() const;
  // The group with its dot ("item1."), empty for none.
  QByteArray group() const;
};

// A card's text cut into content lines. Lenient: it never throws, since the
// file reader has had its say on the same text before anything is changed.
class CardLines {
 public:
  explicit CardLines(const QByteArray& text);

  QList<CardLine>& lines() { return m_lines; }
  const QList<CardLine>& lines() const { return m_lines; }
  // The first BEGIN:VCARD and the END:VCARD after it; -1 when missing.
  qsizetype begin() const { return m_begin; }
  qsizetype end() const { return m_end; }
  bool isVersion4() const;
  bool isVersion21() const;

  // The lines of the card named `name` (upper case), in order, removed ones left out.
  QList<qsizetype> indexesOf(const QByteArray& name) const;
  qsizetype firstOf(const QByteArray& name) const;
  qsizetype lastOf(const QByteArray& name) const;

  // Line `i` with a new value; its group, name and parameters stay, except an
  // encoding or character set that no longer holds for the value written.
  void rewrite(qsizetype i, const QString& value);
  // Line `i` replaced as a whole: `line` is its text after the group.
  void replace(qsizetype i, const QString& line);
  void remove(qsizetype i);
  // A new line, folded, after line `i`, or before END when `i` is -1.
  void insertAfter(qsizetype i, const QString& line);

  // Whether anything was changed.
  bool changed() const { return m_changed; }
  // The card's text with the changes. Labels whose property was removed go
  // with it.
  QByteArray text();

 private:
  // `colon` ends the name and parameters; -1: the first colon.
  QByteArray folded(QString line, qsizetype colon = -1) const;
  void removeOrphanedLabels();

  QList<CardLine> m_lines;
  qsizetype m_begin = -1;
  qsizetype m_end = -1;
  bool m_changed = false;
  bool m_removedGrouped = false;
};

// The reader's own splitting and unescaping, so that a line is taken apart
// exactly as the reader took the address from it.
using exchange::splitComponents;
using exchange::unescapeText;
// Components joined again. One that ends in a lone backslash (the end of a
// value cut short) has it escaped, or it would take the separator for its own;
// a raw line break (quoted-printable's) becomes an escape.
QString joinComponents(QStringList parts, QChar separator);

}  // namespace carddav
