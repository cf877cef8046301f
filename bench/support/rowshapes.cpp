/*
 * Turns a row number into a made-up address or contact by hashing the number and reading the
 * choices from different stretches of the hash. A contact recomputes its address, so that its
 * e-mail address matches the name. Nothing is kept between calls, so rows can be asked for in any
 * order. The tables' lengths and order, the shifts and the constants together define the data:
 * changing one of them changes the rows that come out.
 */
#include "rowshapes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// SplitMix64: spreads neighbouring indexes over all 64 bits. Each step can be undone, so two
// different inputs never share a result. Overflow wraps, which unsigned arithmetic guarantees.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The remainder by the list's length picks the entry: 83 gives entry 3 of 40. Callers shift the
// hash between fields, because forenames and surnames both have 40 entries and would otherwise be
// picked in step, Anna always with Becker.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& list, std::uint64_t h) {
  return list[h % N];
}

constexpr std::array<std::string_view, 40> kForenames = {
    "Anna",   "Lukas",      "Marie",   "Jonas",    "Sophie", "Felix",  "Laura",  "Paul",
    "Lea",    "Maximilian", "Hannah",  "Tobias",   "Julia",  "Stefan", "Katrin", "Michael",
    "Sabine", "Thomas",     "Claudia", "Andreas",  "Petra",  "Markus", "Nicole", "Jan",
    "Eva",    "Florian",    "Sandra",  "Matthias", "Birgit", "Daniel", "Jürgen", "Björn",
    "Jörg",   "Günther",    "Käthe",   "Sören",    "Bärbel", "Uwe",    "Greta",  "Konrad"};

constexpr std::array<std::string_view, 12> kMiddlenames = {"Luise",  "Johann",    "Elisabeth", "Friedrich",
                                                           "Maria",  "Alexander", "Wilhelm",   "Theresa",
                                                           "Jürgen", "Sophie",    "Karl",      "Anneliese"};

constexpr std::array<std::string_view, 40> kSurnames = {
    "Becker",   "Hoffmann",   "Schneider", "Fischer", "Wagner",  "Müller",  "Schulz",  "Koch",
    "Richter",  "Zimmermann", "Klein",     "Wolf",    "Neumann", "Schwarz", "Braun",   "Köhler",
    "Hartmann", "Lange",      "Werner",    "Krause",  "Lehmann", "Kaiser",  "Fuchs",   "Vogel",
    "Weiß",     "Keller",     "Berger",    "Roth",    "Frank",   "Baumann", "Graf",    "Haas",
    "Sommer",   "Brandt",     "Engel",     "Winkler", "Lorenz",  "Ludwig",  "Günther", "Schäfer"};

constexpr std::array<std::string_view, 10> kCompanies = {
    "Kessler Bau GmbH", "Nordwind Logistik", "Weber Druck KG",  "Alpen Textil AG", "Rheintal Software",
    "Hansen Optik",     "Lindhof Verlag",    "Bäckerei Größer", "Müller & Söhne",  "Grünwald Möbel GmbH"};

constexpr std::array<std::string_view, 30> kStreets = {
    "Lindenweg",   "Hauptstraße", "Am Markt",        "Mühlenweg",   "Bahnhofstr.",    "Gärtnerstraße",
    "Gartenweg",   "Birkenallee", "Am Brühl",        "Kirchplatz",  "Lößnitzgrund",   "Ahornweg",
    "Bäckergasse", "Bergstr.",    "Königsallee",     "Feldweg",     "Rosenstraße",    "Rathausgasse",
    "Wiesenweg",   "Grüner Weg",  "Schöne Aussicht", "Försterweg",  "Kastanienallee", "Brückenstraße",
    "Parkstr.",    "Uferstraße",  "Große Straße",    "Schloßallee", "Fußgängerzone",  "Straße des 17. Juni"};

// The post code is stored as a number without leading zeros; `digits` is the width it is padded
// to.
struct City {
  std::string_view name;
  int postcodeBase;
  int digits;
  std::string_view country;
};

constexpr std::array<City, 24> kCities = {{
    {"Dresden", 1067, 5, "Germany"},
    {"Leipzig", 4109, 5, "Germany"},
    {"Görlitz", 2826, 5, "Germany"},
    {"Chemnitz", 9111, 5, "Germany"},
    {"Halle", 6108, 5, "Germany"},
    {"Jena", 7743, 5, "Germany"},
    {"Kassel", 34117, 5, "Germany"},
    {"Bremen", 28195, 5, "Germany"},
    {"München", 80331, 5, "Germany"},
    {"Berlin", 10115, 5, "Germany"},
    {"Regensburg", 93047, 5, "Germany"},
    {"Stuttgart", 70173, 5, "Germany"},
    {"Lübeck", 23552, 5, "Germany"},
    {"Hamburg", 20095, 5, "Germany"},
    {"Köln", 50667, 5, "Germany"},
    {"Düsseldorf", 40213, 5, "Germany"},
    {"Frankfurt am Main", 60311, 5, "Germany"},
    {"Würzburg", 97070, 5, "Germany"},
    {"Wien", 1010, 4, "Austria"},
    {"Graz", 8010, 4, "Austria"},
    {"Salzburg", 5020, 4, "Austria"},
    {"Zürich", 8001, 4, "Switzerland"},
    {"Basel", 4051, 4, "Switzerland"},
    {"Luxembourg", 2160, 4, "Luxembourg"},
}};

constexpr std::array<std::string_view, 4> kMailDomains = {"netzpost.de", "mailwerk.de", "briefwelt.de",
                                                          "posteingang.de"};
constexpr std::array<std::string_view, 8> kMobilePrefixes = {"151", "152", "160", "162",
                                                             "170", "171", "176", "177"};
constexpr std::array<std::string_view, 6> kAreaCodes = {"30", "40", "89", "221", "351", "711"};

// E-mail addresses are plain ASCII: umlauts spelled out, ß as ss.
std::string mailPart(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // 0xc3 leads the two-byte UTF-8 form of the umlauts and ß. The ++i below consumes the second
    // byte along with it, even for a letter that the switch drops, such as é.
    if (c == 0xc3 && i + 1 < name.size()) {
      switch (static_cast<unsigned char>(name[++i])) {
        case 0xa4:
        case 0x84:
          out += "ae";
          break;  // ä Ä
        case 0xb6:
        case 0x96:
          out += "oe";
          break;  // ö Ö
        case 0xbc:
        case 0x9c:
          out += "ue";
          break;  // ü Ü
        case 0x9f:
          out += "ss";
          break;  // ß
        default:
          break;
      }
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    }
  }
  // Spaces, hyphens and other bytes matched no branch and are gone by now; "Jürgen" ends as
  // "juergen".
  return out;
}

std::string digits(std::uint64_t h, int count) {
  std::string out;
  // Reads the hash from its last decimal digit up, so 4120 with a count of 3 gives "021".
  for (int i = 0; i < count; ++i) {
    out += static_cast<char>('0' + (h % 10));
    h /= 10;
  }
  // A leading zero becomes 1, "021" turning into "121", which keeps the length as asked.
  if (out[0] == '0') out[0] = '1';
  return out;
}

}  // namespace

AddressRow RowShapes::address(qint64 index) {
  const std::uint64_t h = mix(static_cast<std::uint64_t>(index));
  const std::uint64_t g = mix(h);
  AddressRow r;
  r.id = index + 1;
  r.forename = pick(kForenames, h);
  // One address in five gets a middle name, three in ten a company and one in twenty a second
  // address line; the others keep the empty string.
  if ((h >> 8) % 5 == 0) r.middlename = pick(kMiddlenames, h >> 12);
  r.surname = pick(kSurnames, h >> 16);
  if ((h >> 24) % 10 < 3) r.company = pick(kCompanies, h >> 28);
  r.adressline1 = std::string(pick(kStreets, h >> 32)) + ' ' + std::to_string(1 + (g % 180));
  if ((g >> 8) % 20 == 0) r.adressline2 = (g >> 16) % 2 ? "Hinterhaus" : "2. OG links";
  const City& city = kCities[(h >> 40) % kCities.size()];
  r.city = city.name;
  r.country = city.country;
  char postcode[8];
  // The offset of 0 to 89 never outgrows the city's width: 1067 + 33 prints as 01100, and the
  // largest base reaches 97159. Five digits and the terminator fit the buffer.
  std::snprintf(postcode, sizeof postcode, "%0*d", city.digits,
                city.postcodeBase + static_cast<int>((g >> 24) % 90));
  r.postcode = postcode;
  return r;
}

int RowShapes::contactCount(qint64 index) {
  // The constant sets this hash apart from the one address() takes of the same index, so the count
  // does not follow the name.
  return 1 + static_cast<int>(mix(static_cast<std::uint64_t>(index) ^ 0x5bd1e995u) % 3);
}

// contactIndex seeds the hash, while addressIndex and nth say whose contact it is. Nothing here
// checks them against each other, so the caller has to count them in step.
ContactRow RowShapes::contact(qint64 contactIndex, qint64 addressIndex, int nth) {
  const AddressRow a = address(addressIndex);
  const std::uint64_t h = mix(static_cast<std::uint64_t>(contactIndex) ^ 0xc2b2ae35u);
  ContactRow r;
  r.id = contactIndex + 1;
  r.adressId = a.id;
  // The first contact is an e-mail address and the second a mobile number; only after those does
  // the hash choose among the three kinds.
  const int kind = nth == 0 ? 0 : (nth == 1 ? 1 : static_cast<int>(h % 3));
  if (kind == 0) {
    r.title = "Email";
    const std::string forename = mailPart(a.forename);
    const std::string domain = '@' + std::string(pick(kMailDomains, h >> 8));
    r.content1 = forename + '.' + mailPart(a.surname) + domain;
    // CONTENT1 holds 35 characters; long names fall back to the initial.
    if ((h >> 4) % 2 || r.content1.size() > 35)
      r.content1 = forename.substr(0, 1) + '.' + mailPart(a.surname) + domain;
  } else if (kind == 1) {
    r.title = "Handy";
    r.content1 = "+49 " + std::string(pick(kMobilePrefixes, h >> 4)) + ' ' +
                 digits(h >> 12, 7 + static_cast<int>((h >> 40) % 2));
  } else {
    r.title = "Phone";
    r.content1 = "+49 " + std::string(pick(kAreaCodes, h >> 4)) + ' ' + digits(h >> 12, 7);
  }
  return r;
}

}  // namespace bench
