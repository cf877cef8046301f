#pragma once

#include <QValidator>

namespace widgets {

// Characters (code points) in a text: a surrogate pair counts once.
qsizetype CharacterCount(const QString& text);

// Limits a text to a number of characters. QLineEdit's own limit counts UTF-16
// units: it would let only half as many emoji in as the column holds, and cut a
// loaded value, possibly between the two halves of a character.
class CharacterLimit : public QValidator {
  Q_OBJECT

 public:
  CharacterLimit(qsizetype limit, QObject* parent) : QValidator(parent), m_limit(limit) {}

  qsizetype limit() const { return m_limit; }
  State validate(QString& input, int& pos) const override;

 private:
  qsizetype m_limit;
};

}  // namespace widgets
