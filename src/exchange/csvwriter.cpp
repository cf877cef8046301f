/*
 * Turns addresses into CSV: CsvLayout gives the captions and the fields of each address, and
 * appendCsvRecord() writes either list as one record. Only position ties a value to its caption,
 * so header() and fields() must keep the same columns in the same order. The three counts must be
 * set before the header is asked for and stay unchanged until the last record.
 */
#include "exchange/csvwriter.h"

#include "exchange/csvcell.h"

using namespace Qt::StringLiterals;

namespace exchange {

void appendCsvRecord(QByteArray& out, const QStringList& fields, QChar separator) {
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out.append(separator.toLatin1());
    const QString f = protectCell(fields[i]);
    const bool quote = f.contains(separator) || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r');
    if (quote) {
      QString q = f;
      // The text 5" pipe goes out as 5"" pipe between two outer quotes.
      q.replace(u"\""_s, u"\"\""_s);
      out.append('"');
      out.append(q.toUtf8());
      out.append('"');
    } else {
      out.append(f.toUtf8());
    }
  }
  out.append("\r\n");
}

QStringList CsvLayout::header() const {
  QStringList h{u"UID"_s,         u"Lookup"_s,    u"Salutation"_s, u"Title"_s,  u"First Name"_s,
                u"Middle Name"_s, u"Last Name"_s, u"Company"_s,    u"Street"_s, u"Street 2"_s,
                u"Postal Code"_s, u"City"_s,      u"Country"_s};
  for (int i = 1; i <= emails; ++i) h << u"E-mail %1"_s.arg(i);
  for (int i = 1; i <= phones; ++i) h << u"Phone %1"_s.arg(i);
  for (int i = 1; i <= mobiles; ++i) h << u"Mobile Phone %1"_s.arg(i);
  h << u"Birthday"_s << u"Notes"_s << u"Categories"_s;
  return h;
}

QStringList CsvLayout::fields(const AddressRecord& r) const {
  QStringList f;
  f << uidOf(r);
  for (Column c : {Column::Lookup, Column::Salutation, Column::Title, Column::Forename, Column::Middlename,
                   Column::Surname, Column::Company, Column::AdressLine1, Column::AdressLine2,
                   Column::Postcode, Column::City, Column::Country})
    f << cleanValue(r.text(c), LineBreaks::AsTheyAre);
  QStringList e, p, m;
  for (const Contact& c : r.contacts) {
    switch (kindOfTitle(c.title)) {
      case ContactKind::Email:
        e << cleanValue(c.content1, LineBreaks::AsTheyAre);
        break;
      case ContactKind::Phone:
        p << cleanValue(c.content1, LineBreaks::AsTheyAre);
        break;
      case ContactKind::Mobile:
        m << cleanValue(c.content1, LineBreaks::AsTheyAre);
        break;
    }
  }
  // Fills exactly count columns. value(i) past the end is an empty string, so one number with a
  // count of 3 gives the number and two empty fields, and Birthday stays under its caption. Values
  // beyond the count are left out.
  auto put = [&f](const QStringList& values, int count) {
    for (int i = 0; i < count; ++i) f << values.value(i);
  };
  put(e, emails);
  put(p, phones);
  put(m, mobiles);
  const data::AddressExtras& x = r.extras;
  f << (x.birthday && x.birthday->isValid() ? x.birthday->toString(Qt::ISODate) : QString());
  f << cleanValue(x.notes.value_or(QString()), LineBreaks::AsTheyAre);
  f << x.groups.value_or(QStringList()).join(u", "_s);
  return f;
}

}  // namespace exchange
