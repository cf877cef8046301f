#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

Translations::Translations(const QLocale& locale) {
  // Qt's own texts (standard buttons, the file dialog) in the same language, so
  // a dialog never mixes two.
  if (m_qt.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
  }
  // The program's translations are built into it.
  // Any other language gets the English texts, with the English forms of
  // counted ones ("1 address written") that the source texts cannot carry.
  if (m_program.load(locale, QStringLiteral("brisvane"), QStringLiteral("_"), QStringLiteral(":/i18n")) ||
      m_program.load(QStringLiteral("brisvane_en"), QStringLiteral(":/i18n"))) {
    m_programInstalled = QCoreApplication::installTranslator(&m_program);
  }
}

Translations::~Translations() {
  if (m_programInstalled) QCoreApplication::removeTranslator(&m_program);
  if (m_qtInstalled) QCoreApplication::removeTranslator(&m_qt);
}
