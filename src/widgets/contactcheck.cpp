/*
 * Sorts a contact into e-mail, phone or other by comparing its names with fixed word lists, then
 * checks its content or turns it into a link according to that class. The class from
 * ClassifyContact is what ContactDoubt and ContactUrl take beside the content.
 */
#include "widgets/contactcheck.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

namespace widgets {

namespace {

// Compares the whole trimmed text: " mobil " matches "Mobil", but "Phone 2" matches nothing.
bool named(const QString& text, const QStringList& names) {
  const QString t = text.trimmed();
  for (const QString& n : names) {
    if (t.compare(n, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

ContactClass classOf(const QString& name) {
  static const QStringList mail{QStringLiteral("Email"), QStringLiteral("E-Mail"), QStringLiteral("Mail")};
  static const QStringList phone{QStringLiteral("Phone"),     QStringLiteral("Handy"),
                                 QStringLiteral("Mobile"),    QStringLiteral("Mobil"),
                                 QStringLiteral("Tel"),       QStringLiteral("Telefon"),
                                 QStringLiteral("Telephone"), QStringLiteral("Fax")};
  if (named(name, mail)) return ContactClass::Email;
  if (named(name, phone)) return ContactClass::Phone;
  return ContactClass::Other;
}

}  // namespace

ContactClass ClassifyContact(const QString& title, const QString& kindTitle) {
  // The kind wins: kind "Fax" with title "Email" gives Phone. The title decides only when the kind
  // is in neither list.
  const ContactClass byKind = classOf(kindTitle);
  return byKind != ContactClass::Other ? byKind : classOf(title);
}

QString ContactDoubt(ContactClass what, const QString& content) {
  const QString text = content.trimmed();
  if (text.isEmpty()) return {};
  if (what == ContactClass::Email && !text.contains(QLatin1Char('@')))
    return QCoreApplication::translate("widgets", "This e-mail address has no \"@\".");
  if (what == ContactClass::Phone) {
    for (const QChar c : text) {
      if (c.isLetter()) return QCoreApplication::translate("widgets", "This phone number contains letters.");
    }
  }
  return {};
}

QString ContactUrl(ContactClass what, const QString& content) {
  const QString text = content.trimmed();
  if (text.isEmpty()) return {};
  if (what == ContactClass::Email) {
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(text, "@+.-_"));
  }
  if (what == ContactClass::Phone) {
    QString number;
    for (const QChar c : text) {
      // A plus is kept only at the start: "+49 30/12+3" becomes "+4930123".
      if (c.isDigit() || (c == QLatin1Char('+') && number.isEmpty())) number.append(c);
    }
    return number.isEmpty() ? QString() : QStringLiteral("tel:") + number;
  }
  return {};
}

}  // namespace widgets
