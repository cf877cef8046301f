#include "db/scriptsplitter.h"

namespace db {

namespace {

bool isWhiteSpace(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// One pass over the text. Code (everything outside white space and comments,
// quoted strings and names included) is copied; white space and comments
// between code only leave a pending blank, so folding and trimming fall out
// of the same rule.
class Splitter {
 public:
  Splitter(const QString& text, const SplitOptions& options)
      : m_text(text),
        m_delimiter(options.delimiter),
        m_emptyLine(options.delimiterType == DelimiterType::dtEmptyLine),
        m_cleanup(options.cleanupStatements) {}

  QStringList run() {
    const qsizetype n = m_text.size();
    qsizetype i = 0;
    while (i < n) {
      const QChar c = m_text.at(i);
      if (isWhiteSpace(c)) {
        qsizetype j = i;
        int lineFeeds = 0;
        for (; j < n && isWhiteSpace(m_text.at(j)); ++j) {
          if (m_text.at(j) == u'\n') ++lineFeeds;
        }
        if (m_emptyLine && lineFeeds >= 2) {
          endStatement(i, j, m_delimiterEnd == i);
        } else {
          m_pendingBlank = true;
        }
        i = j;
      } else if (startsWith(i, u"--")) {
        // The line break is left to the white space that follows, where it counts.
        qsizetype end = m_text.indexOf(u'\n', i);
        if (end < 0) end = n;
        if (end > i && m_text.at(end - 1) == u'\r') --end;
        m_pendingBlank = true;
        i = end;
      } else if (startsWith(i, u"/*")) {
        const qsizetype end = m_text.indexOf(u"*/", i + 2);
        m_pendingBlank = true;
        i = end < 0 ? n : end + 2;
      } else if (c == u'\'' || c == u'"') {
        const qsizetype end = quotedEnd(i);
        appendCode(i, end);
        i = end;
      } else if (!m_delimiter.isEmpty() && startsWith(i, m_delimiter)) {
        const qsizetype end = i + m_delimiter.size();
        if (m_emptyLine) {
          // Stays in the statement unless an empty line follows directly.
          m_lengthBeforeDelimiter = m_statement.size();
          m_hadCodeBeforeDelimiter = m_hasCode;
          appendCode(i, end);
          m_delimiterEnd = end;
        } else {
          endStatement(i, end, false);
        }
        i = end;
      } else {
        appendCode(i, i + 1);
        ++i;
      }
    }
    // Whatever follows the last statement end has no end of its own and is not run.
    return m_statements;
  }

 private:
  bool startsWith(qsizetype at, QStringView what) const {
    return QStringView(m_text).sliced(at).startsWith(what);
  }

  // Position after the closing quote; a doubled quote stands for itself and an
  // unterminated string or name runs to the end of the text.
  qsizetype quotedEnd(qsizetype open) const {
    const QChar quote = m_text.at(open);
    qsizetype at = open + 1;
    for (;;) {
      const qsizetype close = m_text.indexOf(quote, at);
      if (close < 0) return m_text.size();
      if (close + 1 < m_text.size() && m_text.at(close + 1) == quote) {
        at = close + 2;
        continue;
      }
      return close + 1;
    }
  }

  void appendCode(qsizetype from, qsizetype to) {
    if (m_cleanup) {
      if (m_pendingBlank && !m_statement.isEmpty()) m_statement += u' ';
      m_statement += QStringView(m_text).sliced(from, to - from);
    }
    m_pendingBlank = false;
    m_hasCode = true;
  }

  // The statement runs up to `end`; the next one starts at `next`.
  void endStatement(qsizetype end, qsizetype next, bool dropDelimiter) {
    bool hasCode = m_hasCode;
    if (dropDelimiter) {
      end -= m_delimiter.size();
      m_statement.truncate(m_lengthBeforeDelimiter);
      hasCode = m_hadCodeBeforeDelimiter;
    }
    if (hasCode) {
      m_statements += m_cleanup ? m_statement : m_text.sliced(m_start, end - m_start);
    }
    m_start = next;
    m_statement.clear();
    m_pendingBlank = false;
    m_hasCode = false;
    m_delimiterEnd = -1;
  }

  const QString& m_text;
  const QString m_delimiter;
  const bool m_emptyLine;
  const bool m_cleanup;

  QStringList m_statements;
  qsizetype m_start = 0;  // raw start of the current statement
  QString m_statement;    // cleaned text of the current statement
  bool m_pendingBlank = false;
  bool m_hasCode = false;
  qsizetype m_delimiterEnd = -1;  // dtEmptyLine: where the last delimiter ended
  qsizetype m_lengthBeforeDelimiter = 0;
  bool m_hadCodeBeforeDelimiter = false;
};

}  // namespace

QStringList splitScript(const QString& text, const SplitOptions& options) {
  return Splitter(text, options).run();
}

}  // namespace db
