// Whatever the import takes, our own writers write and our own import reads
// back unchanged: every address of the file through vCard 4.0, vCard 3.0 and
// CSV, compared field by field as far as the README's mapping says the format
// carries it. A difference is printed and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "exchange/csvwriter.h"
#include "exchange/formaterror.h"
#include "exchange/importfile.h"
#include "exchange/vcardwriter.h"

using namespace exchange;
using namespace Qt::StringLiterals;

namespace {

enum class Way { VCard4, VCard3, Csv };

const char* nameOf(Way way) {
  switch (way) {
    case Way::VCard4:
      return "vCard 4.0";
    case Way::VCard3:
      return "vCard 3.0";
    case Way::Csv:
      break;
  }
  return "CSV";
}

// Printable ASCII as it stands, every other UTF-16 unit as \u{…}, so that
// differences in invisible or unpaired characters show.
QByteArray quoted(const QString& s) {
  QByteArray out = "\"";
  for (const QChar c : s) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\')
      out += char(c.unicode());
    else
      out += "\\u{" + QByteArray::number(c.unicode(), 16) + '}';
  }
  return out + '"';
}

[[noreturn]] void differs(Way way, int index, const char* what, const QString& before, const QString& after) {
  std::fprintf(stderr, "%s, address %d: %s was %s, came back %s\n", nameOf(way), index, what,
               quoted(before).constData(), quoted(after).constData());
  std::abort();
}

// A value as a format carries it: vCard has no CR, so its line breaks are LF.
QString valueAs(const QString& value, Way way) {
  return way == Way::Csv ? value : cleanValue(value, LineBreaks::AsLf);
}

// The contacts as a format carries them: CSV has one column per kind, so it
// groups them by kind and has no empty ones.
QStringList contactsAs(const AddressRecord& r, Way way) {
  QStringList out;
  if (way != Way::Csv) {
    for (const Contact& c : r.contacts)
      out << titleOfKind(kindOfTitle(c.title)) + u':' + valueAs(c.content1, way);
    return out;
  }
  for (ContactKind kind : {ContactKind::Email, ContactKind::Phone, ContactKind::Mobile})
    for (const Contact& c : r.contacts)
      if (kindOfTitle(c.title) == kind && !c.content1.isEmpty()) out << titleOfKind(kind) + u':' + c.content1;
  return out;
}

void compare(const AddressRecord& before, const AddressRecord& after, Way way, int index) {
  if (before.origin != after.origin) differs(way, index, "UID's database", before.origin, after.origin);
  if (before.id != after.id)
    differs(way, index, "UID", before.id ? QString::number(*before.id) : u"none"_s,
            after.id ? QString::number(*after.id) : u"none"_s);
  // Empty and NULL are one in every format.
  for (int c = 0; c < kColumnCount; ++c)
    if (valueAs(before.text(Column(c)), way) != after.text(Column(c)))
      differs(way, index, qPrintable(columnName(Column(c))), before.text(Column(c)), after.text(Column(c)));
  const QStringList a = contactsAs(before, way);
  QStringList b;
  for (const Contact& c : after.contacts) b << c.title + u':' + c.content1;
  if (a != b) differs(way, index, "contacts", a.join(u'|'), b.join(u'|'));
}

QByteArray write(const QList<AddressRecord>& records, Way way) {
  QByteArray out;
  if (way == Way::Csv) {
    // As many contact columns as the address with the most of each kind needs,
    // as the export lays them out.
    CsvLayout layout;
    for (const AddressRecord& r : records) {
      int e = 0, p = 0, m = 0;
      for (const Contact& c : r.contacts) {
        const ContactKind k = kindOfTitle(c.title);
        (k == ContactKind::Email ? e : k == ContactKind::Phone ? p : m)++;
      }
      layout.emails = std::max(layout.emails, e);
      layout.phones = std::max(layout.phones, p);
      layout.mobiles = std::max(layout.mobiles, m);
    }
    out = "\xEF\xBB\xBF";
    appendCsvRecord(out, layout.header());
    for (const AddressRecord& r : records) appendCsvRecord(out, layout.fields(r));
    return out;
  }
  for (const AddressRecord& r : records)
    appendVCard(out, r, way == Way::VCard4 ? VCardVersion::V4 : VCardVersion::V3);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QList<AddressRecord> records;
  try {
    ImportFile file(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    while (records.size() < 64) {
      auto r = file.next();
      if (!r) break;
      records << *r;
    }
  } catch (const FormatError&) {
    return 0;  // refused as a whole: nothing was imported
  }
  if (records.isEmpty()) return 0;
  for (Way way : {Way::VCard4, Way::VCard3, Way::Csv}) {
    const QByteArray written = write(records, way);
    QList<AddressRecord> back;
    try {
      ImportFile file(written);
      while (auto r = file.next()) back << *r;
    } catch (const FormatError& e) {
      std::fprintf(stderr, "%s: our own export is refused: %s\n%s\n", nameOf(way), e.what(),
                   written.constData());
      std::abort();
    }
    if (back.size() != records.size()) {
      std::fprintf(stderr, "%s: %lld addresses written, %lld read back\n", nameOf(way),
                   static_cast<long long>(records.size()), static_cast<long long>(back.size()));
      std::abort();
    }
    for (qsizetype i = 0; i < records.size(); ++i) compare(records[i], back[i], way, static_cast<int>(i));
  }
  return 0;
}
