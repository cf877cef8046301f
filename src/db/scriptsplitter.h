#pragma once

#include <QString>
#include <QStringList>

namespace db {

// How a script's text is cut into statements.
enum class DelimiterType {
  dtDefault,    // at every delimiter outside strings, quoted names and comments
  dtEmptyLine,  // at white space holding two or more line feeds
};

struct SplitOptions {
  DelimiterType delimiterType = DelimiterType::dtDefault;
  QString delimiter = QStringLiteral(";");
  bool cleanupStatements = true;  // drop comments, fold white space to single blanks, trim
};

// Cuts a script into the statements that are sent to the server, in order.
// Pure: no database involved, so every rule can be tested on its own.
QStringList splitScript(const QString& text, const SplitOptions& options = {});

}  // namespace db
