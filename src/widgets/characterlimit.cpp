#include "widgets/characterlimit.h"

namespace widgets {

qsizetype CharacterCount(const QString& text) {
  qsizetype characters = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The second half of a pair belongs to the character counted before it.
    if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++characters;
  }
  return characters;
}

QValidator::State CharacterLimit::validate(QString& input, int& pos) const {
  Q_UNUSED(pos);
  return CharacterCount(input) <= m_limit ? Acceptable : Invalid;
}

}  // namespace widgets
