// The SQL script splitter on any text, with each delimiter rule: it never
// crashes or hangs, a cleaned-up statement is never empty and never starts or
// ends with white space, and an uncleaned one is a piece of the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "db/scriptsplitter.h"

namespace {

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (db::DelimiterType type : {db::DelimiterType::dtDefault, db::DelimiterType::dtEmptyLine}) {
    for (const char* delimiter : {";", "^", "!!"}) {
      for (bool cleanup : {true, false}) {
        db::SplitOptions options;
        options.delimiterType = type;
        options.delimiter = QString::fromLatin1(delimiter);
        options.cleanupStatements = cleanup;
        const QStringList statements = db::splitScript(text, options);
        for (const QString& s : statements) {
          if (!cleanup) {
            if (!text.contains(s)) {
              std::fprintf(stderr, "statement not in the text: [%s]\n", qPrintable(s));
              std::abort();
            }
            continue;
          }
          if (s.isEmpty() || isBlank(s.front()) || isBlank(s.back())) {
            std::fprintf(stderr, "statement not cleaned up: [%s]\n", qPrintable(s));
            std::abort();
          }
        }
      }
    }
  }
  return 0;
}
