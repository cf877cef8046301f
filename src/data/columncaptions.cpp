/*
 * Looks up display captions for database columns in one constant table. The caption with its
 * mnemonic mark is the basis; the plain one is derived from it by taking the marks out, so both
 * share one translation. A pair that is not in the table gets the column name as passed in.
 */
#include "data/columncaptions.h"

#include <QCoreApplication>

namespace data {

namespace {

struct Caption {
  const char16_t* table;
  const char16_t* column;
  // Holds the untranslated source text, which QT_TRANSLATE_NOOP only marks for extraction. Its
  // context must stay the same as the one given to translate() below, or the translation is not
  // found.
  const char* text;  // with its mnemonic mark
};

// The mnemonics of the address columns differ from each other and from the
// record form's other controls.
constexpr Caption kCaptions[] = {
    {u"ADRESS", u"ADRESSID", QT_TRANSLATE_NOOP("ColumnCaption", "&Key")},
    {u"ADRESS", u"LOOKUP", QT_TRANSLATE_NOOP("ColumnCaption", "Loo&kup")},
    {u"ADRESS", u"SALUTATION", QT_TRANSLATE_NOOP("ColumnCaption", "Sa&lutation")},
    {u"ADRESS", u"TITLE", QT_TRANSLATE_NOOP("ColumnCaption", "T&itle")},
    {u"ADRESS", u"FORENAME", QT_TRANSLATE_NOOP("ColumnCaption", "&Forename")},
    {u"ADRESS", u"MIDDLENAME", QT_TRANSLATE_NOOP("ColumnCaption", "&Middle name")},
    {u"ADRESS", u"SURNAME", QT_TRANSLATE_NOOP("ColumnCaption", "&Surname")},
    {u"ADRESS", u"COMPANY", QT_TRANSLATE_NOOP("ColumnCaption", "Com&pany")},
    {u"ADRESS", u"ADRESSLINE1", QT_TRANSLATE_NOOP("ColumnCaption", "St&reet")},
    {u"ADRESS", u"ADRESSLINE2", QT_TRANSLATE_NOOP("ColumnCaption", "Address line &2")},
    {u"ADRESS", u"POSTCODE", QT_TRANSLATE_NOOP("ColumnCaption", "Post &code")},
    {u"ADRESS", u"CITY", QT_TRANSLATE_NOOP("ColumnCaption", "Cit&y")},
    {u"ADRESS", u"COUNTRY", QT_TRANSLATE_NOOP("ColumnCaption", "Cou&ntry")},
    {u"CONTACT", u"CONTACTID", QT_TRANSLATE_NOOP("ColumnCaption", "Contact key")},
    {u"CONTACT", u"ADRESSID", QT_TRANSLATE_NOOP("ColumnCaption", "Address key")},
    {u"CONTACT", u"CONTACTPOSSIBILITYID", QT_TRANSLATE_NOOP("ColumnCaption", "Kind")},
    {u"CONTACT", u"TITLE", QT_TRANSLATE_NOOP("ColumnCaption", "Label")},
    {u"CONTACT", u"CONTENT1", QT_TRANSLATE_NOOP("ColumnCaption", "Phone/e-mail")},
    {u"CONTACT", u"CONTENT2", QT_TRANSLATE_NOOP("ColumnCaption", "Comment")},
};

// Both names must match, because ADRESSID and TITLE occur under both tables: TITLE is "T&itle" for
// ADRESS but "Label" for CONTACT. Returns null when no entry fits.
const Caption* find(QStringView table, QStringView column) {
  for (const Caption& c : kCaptions) {
    if (table.compare(QStringView(c.table), Qt::CaseInsensitive) == 0 &&
        column.compare(QStringView(c.column), Qt::CaseInsensitive) == 0)
      return &c;
  }
  return nullptr;
}

}  // namespace

QString ColumnCaptionWithMnemonic(QStringView table, QStringView column) {
  const Caption* c = find(table, column);
  return c ? QCoreApplication::translate("ColumnCaption", c->text) : column.toString();
}

QString ColumnCaption(QStringView table, QStringView column) {
  QString text = ColumnCaptionWithMnemonic(table, column);
  // A doubled mark stands for the character itself.
  for (qsizetype i = 0; i < text.size(); ++i) {
    // After the removal the next character sits at i and the loop steps past it, so "A && B"
    // becomes "A & B".
    if (text[i] == u'&') text.remove(i, 1);
  }
  return text;
}

}  // namespace data
