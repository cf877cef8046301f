#include "print/postaladdress.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;
using exchange::Column;

namespace print {

namespace {

// A country's name as it is compared: lower case, without accents, dots or
// hyphens, ß as ss, single blanks ("U.S.A." is "usa", "Österreich" is
// "osterreich", "Pays-Bas" is "pays bas").
QString comparable(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing || c == u'.') continue;
    if (c == u'ß' || c == u'ẞ') {
      out += u"ss"_s;
      continue;
    }
    out += (c == u'-' || c == u',' || c.isSpace()) ? u' ' : c.toLower();
  }
  return out.simplified();
}

const QHash<QString, PostalCountry>& countryNames() {
  // German, English and the country's own languages, ISO 3166 codes of two
  // and three letters, licence-plate letters and the usual short forms.
  static const QHash<QString, PostalCountry> names = [] {
    const QList<std::pair<PostalCountry, QStringList>> table = {
        {PostalCountry::Germany,
         {u"deutschland"_s, u"germany"_s, u"bundesrepublik deutschland"_s, u"federal republic of germany"_s,
          u"brd"_s, u"de"_s, u"deu"_s, u"d"_s, u"ger"_s, u"allemagne"_s, u"germania"_s, u"duitsland"_s}},
        {PostalCountry::Austria,
         {u"osterreich"_s, u"oesterreich"_s, u"austria"_s, u"republik osterreich"_s, u"at"_s, u"aut"_s,
          u"a"_s, u"autriche"_s, u"oostenrijk"_s}},
        {PostalCountry::Switzerland,
         {u"schweiz"_s, u"switzerland"_s, u"suisse"_s, u"svizzera"_s, u"svizra"_s, u"helvetia"_s,
          u"confoederatio helvetica"_s, u"schweizerische eidgenossenschaft"_s, u"ch"_s, u"che"_s,
          u"zwitserland"_s}},
        {PostalCountry::Luxembourg,
         {u"luxemburg"_s, u"luxembourg"_s, u"letzebuerg"_s, u"grand duche de luxembourg"_s,
          u"grossherzogtum luxemburg"_s, u"lu"_s, u"lux"_s, u"l"_s, u"lussemburgo"_s}},
        {PostalCountry::Netherlands,
         {u"niederlande"_s, u"netherlands"_s, u"the netherlands"_s, u"nederland"_s, u"holland"_s,
          u"koninkrijk der nederlanden"_s, u"nl"_s, u"nld"_s, u"pays bas"_s, u"paesi bassi"_s}},
        {PostalCountry::France,
         {u"frankreich"_s, u"france"_s, u"republique francaise"_s, u"fr"_s, u"fra"_s, u"f"_s, u"francia"_s,
          u"frankrijk"_s}},
        {PostalCountry::Italy,
         {u"italien"_s, u"italy"_s, u"italia"_s, u"repubblica italiana"_s, u"it"_s, u"ita"_s, u"i"_s,
          u"italie"_s}},
        {PostalCountry::UnitedKingdom,
         {u"vereinigtes konigreich"_s, u"grossbritannien"_s, u"united kingdom"_s, u"great britain"_s,
          u"united kingdom of great britain and northern ireland"_s, u"britain"_s, u"uk"_s, u"gb"_s, u"gbr"_s,
          u"england"_s, u"scotland"_s, u"wales"_s, u"northern ireland"_s, u"royaume uni"_s, u"regno unito"_s,
          u"verenigd koninkrijk"_s}},
        {PostalCountry::UnitedStates,
         {u"vereinigte staaten"_s, u"vereinigte staaten von amerika"_s, u"united states"_s,
          u"united states of america"_s, u"usa"_s, u"us"_s, u"america"_s, u"amerika"_s, u"etats unis"_s,
          u"stati uniti"_s, u"verenigde staten"_s}},
    };
    QHash<QString, PostalCountry> out;
    for (const auto& [country, list] : table)
      for (const QString& name : list) out.insert(name, country);
    return out;
  }();
  return names;
}

// A value's lines, each trimmed, the empty ones left out: a street may hold
// a line break, and a value of blanks says nothing.
QStringList linesOf(const QString& value) {
  QStringList out;
  for (const QString& line : value.split(u'\n')) {
    const QString t = line.simplified();
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

QString joined(const QStringList& parts) {
  QStringList out;
  for (const QString& p : parts) {
    const QString t = linesOf(p).join(u' ');
    if (!t.isEmpty()) out.append(t);
  }
  return out.join(u' ');
}

// The countries whose post puts "Herrn" / "Frau" on a line of its own above
// the name.
bool salutationOnItsOwnLine(PostalCountry c) {
  return c == PostalCountry::Germany || c == PostalCountry::Austria || c == PostalCountry::Switzerland;
}

}  // namespace

PostalCountry postalCountry(const QString& text) {
  return countryNames().value(comparable(text), PostalCountry::Other);
}

QString defaultSenderCountry() {
  // The English name, as the address book's own rows hold it; the
  // comparison goes through postalCountry, so a row saying "Deutschland"
  // is at home all the same. A locale without a territory (C, POSIX) gives
  // none: then every address shows its country.
  const QLocale::Territory territory = QLocale::system().territory();
  if (territory == QLocale::AnyTerritory) return {};
  return QLocale::territoryToString(territory);
}

QStringList addressBlock(const exchange::AddressRecord& address, const QString& senderCountry) {
  const QString countryText = linesOf(address.text(Column::Country)).join(u' ');
  // An address without a country is taken to be at home, and posted by the
  // sender's rules.
  const PostalCountry sender = postalCountry(senderCountry);
  const PostalCountry country = countryText.isEmpty() ? sender : postalCountry(countryText);

  QStringList lines;
  const QString salutation = joined({address.text(Column::Salutation)});
  const QString name = joined({address.text(Column::Title), address.text(Column::Forename),
                               address.text(Column::Middlename), address.text(Column::Surname)});
  if (salutationOnItsOwnLine(country)) {
    lines << salutation << name;
  } else {
    lines << joined({salutation, name});
  }
  lines << linesOf(address.text(Column::Company));
  lines << linesOf(address.text(Column::AdressLine1));
  lines << linesOf(address.text(Column::AdressLine2));

  const QString postcode = joined({address.text(Column::Postcode)});
  const QString city = joined({address.text(Column::City)});
  switch (country) {
    case PostalCountry::UnitedKingdom:
      // The post town in capitals, the postcode on a line of its own.
      lines << city.toUpper() << postcode.toUpper();
      break;
    case PostalCountry::UnitedStates:
      // The city (with its state, when the row holds one) before the ZIP code.
      lines << joined({city, postcode});
      break;
    case PostalCountry::France:
      // La Poste reads the last line in capitals.
      lines << joined({postcode, city.toUpper()});
      break;
    default:
      lines << joined({postcode, city});
      break;
  }

  // Abroad, the country in capitals closes the block. The same country
  // under two names ("Germany", "Deutschland") is no abroad; two names the
  // table does not know are compared as written.
  if (!countryText.isEmpty()) {
    const bool home =
        country == PostalCountry::Other
            ? sender == PostalCountry::Other && comparable(countryText) == comparable(senderCountry)
            : country == sender;
    if (!home) lines << countryText.toUpper();
  }
  lines.removeAll(QString());
  return lines;
}

}  // namespace print
