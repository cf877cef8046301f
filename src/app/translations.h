#pragma once

#include <QLocale>
#include <QTranslator>

// The program's own translation and Qt's, for the user's language, installed
// into the application for as long as this object lives. A language without a
// translation keeps the English source texts; the window's designed German
// captions and messages are not translated at all.
class Translations {
 public:
  explicit Translations(const QLocale& locale);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // Whether a translation of the program's texts is installed: the locale's
  // own, or else the English one with the forms of counted texts.
  bool programTranslated() const { return m_programInstalled; }

 private:
  QTranslator m_qt;
  QTranslator m_program;
  bool m_qtInstalled = false;
  bool m_programInstalled = false;
};
