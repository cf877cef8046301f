/*
 * Checks, from tables of written cases, how a country's name is recognised and how an address
 * becomes the lines of a postal block. A row of values is turned into an AddressRecord and
 * formatted for a sender's country, so the same record can be expected with and without its
 * country line. The expected blocks pin down national habits: where the salutation goes, where the
 * post code goes and what is put in capitals. The last test feeds the system's default sender
 * country back into the same code. The tests share no state and can run in any order.
 */
#include <QTest>

#include "exchange/addressrecord.h"
#include "print/postaladdress.h"

using namespace Qt::StringLiterals;
using exchange::Column;
using print::PostalCountry;

// Lets PostalCountry be the type of a test data column: addColumn and QFETCH handle their values
// through the meta-type system.
Q_DECLARE_METATYPE(PostalCountry)

class TestPostalAddress : public QObject {
  Q_OBJECT

 private slots:
  // QTest pairs the functions by name: the one ending in _data fills a table, then its partner
  // runs once per row. Renaming one without the other leaves the test without its rows.
  void countryNames_data();
  void countryNames();
  void addressBlock_data();
  void addressBlock();
  void theSendersCountryIsOneTheTableKnows();
};

void TestPostalAddress::countryNames_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<PostalCountry>("country");
  QTest::newRow("Deutschland") << u"Deutschland"_s << PostalCountry::Germany;
  // Surrounding blanks and lower case must not matter. Row names differ from the texts here and
  // there, so a failure has to be read from the text column.
  QTest::newRow("germany, blanks") << u"  germany "_s << PostalCountry::Germany;
  QTest::newRow("DE") << u"DE"_s << PostalCountry::Germany;
  QTest::newRow("D.") << u"D."_s << PostalCountry::Germany;
  QTest::newRow("Österreich") << u"Österreich"_s << PostalCountry::Austria;
  QTest::newRow("OESTERREICH") << u"OESTERREICH"_s << PostalCountry::Austria;
  QTest::newRow("Suisse") << u"Suisse"_s << PostalCountry::Switzerland;
  // The text is lower case although the row is called CH, so this covers the short code and its
  // case at once.
  QTest::newRow("CH") << u"ch"_s << PostalCountry::Switzerland;
  QTest::newRow("Lëtzebuerg") << u"Lëtzebuerg"_s << PostalCountry::Luxembourg;
  QTest::newRow("Pays-Bas") << u"Pays-Bas"_s << PostalCountry::Netherlands;
  QTest::newRow("Nederland") << u"Nederland"_s << PostalCountry::Netherlands;
  QTest::newRow("République française") << u"République française"_s << PostalCountry::France;
  QTest::newRow("Italia") << u"Italia"_s << PostalCountry::Italy;
  QTest::newRow("Großbritannien") << u"Großbritannien"_s << PostalCountry::UnitedKingdom;
  QTest::newRow("U.K.") << u"U.K."_s << PostalCountry::UnitedKingdom;
  QTest::newRow("GB") << u"GB"_s << PostalCountry::UnitedKingdom;
  QTest::newRow("U.S.A.") << u"U.S.A."_s << PostalCountry::UnitedStates;
  QTest::newRow("Vereinigte Staaten") << u"Vereinigte Staaten"_s << PostalCountry::UnitedStates;
  // A country without a value of its own in the enum falls to Other; it is not an error.
  QTest::newRow("Spain") << u"Spain"_s << PostalCountry::Other;
  // A null string is valid input too and gives Other.
  QTest::newRow("empty") << QString() << PostalCountry::Other;
}

void TestPostalAddress::countryNames() {
  QFETCH(QString, text);
  QFETCH(PostalCountry, country);
  QCOMPARE(print::postalCountry(text), country);
}

void TestPostalAddress::addressBlock_data() {
  // salutation, title, forename, middle name, surname, company, line 1,
  // line 2, post code, city, country
  QTest::addColumn<QStringList>("values");
  QTest::addColumn<QString>("sender");
  QTest::addColumn<QStringList>("block");

  // One address for three senders. The record says Deutschland while the first sender says
  // Germany, so the home country has to be found by meaning, not by equal spelling.
  const QStringList german = {
      u"Herrn"_s,          u"Dr."_s,  u"Hans"_s,  u"Peter"_s,  u"Müller"_s,     u"Weber Druck KG"_s,
      u"Königsallee 40"_s, QString(), u"44787"_s, u"Bochum"_s, u"Deutschland"_s};
  // At home the country line is left out. Title, forename, middle name and surname share one line,
  // while Herrn stands on a line above it.
  QTest::newRow("German at home") << german << u"Germany"_s
                                  << QStringList{u"Herrn"_s, u"Dr. Hans Peter Müller"_s, u"Weber Druck KG"_s,
                                                 u"Königsallee 40"_s, u"44787 Bochum"_s};
  QTest::newRow("German from Switzerland")
      << german << u"Schweiz"_s
      << QStringList{u"Herrn"_s,          u"Dr. Hans Peter Müller"_s, u"Weber Druck KG"_s,
                     u"Königsallee 40"_s, u"44787 Bochum"_s,          u"DEUTSCHLAND"_s};
  // Without a sender country nothing counts as home, so the country is printed, as it is for a
  // foreign sender.
  QTest::newRow("German, no sender country")
      << german << QString()
      << QStringList{u"Herrn"_s,          u"Dr. Hans Peter Müller"_s, u"Weber Druck KG"_s,
                     u"Königsallee 40"_s, u"44787 Bochum"_s,          u"DEUTSCHLAND"_s};

  // The null title and middle name must leave no double blank: the name line is exactly "Heike
  // Engel". The second address line gets a line of its own below the first.
  const QStringList swiss = {
      u"Frau"_s,        QString(), u"Heike"_s, QString(),       u"Engel"_s, QString(), u"Bahnhofstrasse 8"_s,
      u"Postfach 12"_s, u"4051"_s, u"Basel"_s, u"Switzerland"_s};
  QTest::newRow("Swiss from Germany")
      << swiss << u"Deutschland"_s << QStringList{u"Frau"_s,        u"Heike Engel"_s, u"Bahnhofstrasse 8"_s,
                                                  u"Postfach 12"_s, u"4051 Basel"_s,  u"SWITZERLAND"_s};
  QTest::newRow("Swiss at home") << swiss << u"CH"_s
                                 << QStringList{u"Frau"_s, u"Heike Engel"_s, u"Bahnhofstrasse 8"_s,
                                                u"Postfach 12"_s, u"4051 Basel"_s};

  // The British block differs in three ways: the salutation joins the name line, the city is in
  // capitals, and the post code stands on its own line below the city. It is held as "sw1a 2aa"
  // and must come out as "SW1A 2AA".
  const QStringList british = {u"Mr"_s,       QString(),     u"John"_s,           QString(),
                               u"Smith"_s,    u"Acme Ltd"_s, u"10 High Street"_s, QString(),
                               u"sw1a 2aa"_s, u"London"_s,   u"United Kingdom"_s};
  QTest::newRow("UK from Germany") << british << u"Germany"_s
                                   << QStringList{u"Mr John Smith"_s, u"Acme Ltd"_s, u"10 High Street"_s,
                                                  u"LONDON"_s,        u"SW1A 2AA"_s, u"UNITED KINGDOM"_s};
  QTest::newRow("UK at home") << british << u"GB"_s
                              << QStringList{u"Mr John Smith"_s, u"Acme Ltd"_s, u"10 High Street"_s,
                                             u"LONDON"_s, u"SW1A 2AA"_s};

  // The city value already contains the state. The post code follows it on the same line, giving
  // "Springfield, IL 62704".
  const QStringList american = {u"Ms"_s,   QString(),         u"Jane"_s,  u"Q."_s,    u"Doe"_s,
                                QString(), u"1600 Main St"_s, u"Apt 2"_s, u"62704"_s, u"Springfield, IL"_s,
                                u"USA"_s};
  QTest::newRow("US from Germany") << american << u"Germany"_s
                                   << QStringList{u"Ms Jane Q. Doe"_s, u"1600 Main St"_s, u"Apt 2"_s,
                                                  u"Springfield, IL 62704"_s, u"USA"_s};
  QTest::newRow("US at home") << american << u"United States"_s
                              << QStringList{u"Ms Jane Q. Doe"_s, u"1600 Main St"_s, u"Apt 2"_s,
                                             u"Springfield, IL 62704"_s};

  // Capitals have to work beyond ASCII: Österreich becomes ÖSTERREICH. The salutation keeps its
  // own line, as in the German block.
  QTest::newRow("Austria from Germany")
      << QStringList{u"Frau"_s,           u"Mag."_s, u"Petra"_s, QString(), u"Lehmann"_s,   QString(),
                     u"Mozartgasse 12"_s, QString(), u"1010"_s,  u"Wien"_s, u"Österreich"_s}
      << u"Germany"_s
      << QStringList{u"Frau"_s, u"Mag. Petra Lehmann"_s, u"Mozartgasse 12"_s, u"1010 Wien"_s,
                     u"ÖSTERREICH"_s};
  // The salutation shares the name line here, and the blank inside the post code "1012 LG" is
  // kept.
  QTest::newRow("Netherlands from Germany")
      << QStringList{u"Dhr."_s,     QString(), u"Jan"_s,     QString(),      u"de Vries"_s, QString(),
                     u"Damrak 1"_s, QString(), u"1012 LG"_s, u"Amsterdam"_s, u"Nederland"_s}
      << u"Germany"_s
      << QStringList{u"Dhr. Jan de Vries"_s, u"Damrak 1"_s, u"1012 LG Amsterdam"_s, u"NEDERLAND"_s};
  // The city is put in capitals, while the post code still stands before it.
  QTest::newRow("France from Germany")
      << QStringList{u"M."_s,
                     QString(),
                     u"Jean"_s,
                     QString(),
                     u"Dupont"_s,
                     QString(),
                     u"8 rue de Rivoli"_s,
                     QString(),
                     u"75004"_s,
                     u"Paris"_s,
                     u"France"_s}
      << u"Germany"_s
      << QStringList{u"M. Jean Dupont"_s, u"8 rue de Rivoli"_s, u"75004 PARIS"_s, u"FRANCE"_s};
  // Unlike in the French block, the city keeps the case in which it is held; the country line
  // alone is in capitals.
  QTest::newRow("Italy from Germany")
      << QStringList{u"Sig."_s,       QString(), u"Luca"_s,  QString(), u"Rossi"_s, QString(),
                     u"Via Roma 5"_s, QString(), u"00184"_s, u"Roma"_s, u"Italia"_s}
      << u"Germany"_s << QStringList{u"Sig. Luca Rossi"_s, u"Via Roma 5"_s, u"00184 Roma"_s, u"ITALIA"_s};
  QTest::newRow("Luxembourg from Germany, post code as held")
      << QStringList{u"Madame"_s,
                     QString(),
                     u"Ida"_s,
                     QString(),
                     u"Kuhn"_s,
                     u"Lindhof Verlag"_s,
                     u"Rue de la Gare 17"_s,
                     QString(),
                     u"L-2160"_s,
                     u"Luxembourg"_s,
                     u"Luxembourg"_s}
      << u"Germany"_s
      << QStringList{u"Madame Ida Kuhn"_s, u"Lindhof Verlag"_s, u"Rue de la Gare 17"_s,
                     u"L-2160 Luxembourg"_s, u"LUXEMBOURG"_s};
  // With no salutation the block starts at the name. The country line is the record's own text in
  // capitals, not a translated name.
  QTest::newRow("another country, from Germany")
      << QStringList{QString(),          QString(), u"Ana"_s,   QString(),   u"García"_s, QString(),
                     u"Calle Mayor 3"_s, QString(), u"28013"_s, u"Madrid"_s, u"España"_s}
      << u"Germany"_s << QStringList{u"Ana García"_s, u"Calle Mayor 3"_s, u"28013 Madrid"_s, u"ESPAÑA"_s};
  // The sender writes españa and the record España. The country line still goes, so this
  // comparison must ignore case.
  QTest::newRow("another country, at home")
      << QStringList{QString(),          QString(), u"Ana"_s,   QString(),   u"García"_s, QString(),
                     u"Calle Mayor 3"_s, QString(), u"28013"_s, u"Madrid"_s, u"España"_s}
      << u"españa"_s << QStringList{u"Ana García"_s, u"Calle Mayor 3"_s, u"28013 Madrid"_s};
  // No country: posted at home, by the sender's rules.
  QTest::newRow("no country, sender in the UK")
      << QStringList{QString(),        QString(), u"Ann"_s,     QString(),   u"Lee"_s, QString(),
                     u"2 Mill Lane"_s, QString(), u"ox1 2jd"_s, u"Oxford"_s, QString()}
      << u"United Kingdom"_s << QStringList{u"Ann Lee"_s, u"2 Mill Lane"_s, u"OXFORD"_s, u"OX1 2JD"_s};
  // Line breaks within a value, blanks and empty values leave no empty line.
  QTest::newRow("line breaks and blanks")
      << QStringList{u" "_s,
                     QString(),
                     u"Claudia "_s,
                     QString(),
                     u"Werner"_s,
                     u"  "_s,
                     u"Hinterhaus\nWiesenweg 9"_s,
                     u" "_s,
                     u"24103"_s,
                     u"Kiel"_s,
                     u"Germany"_s}
      << u"Deutschland"_s
      << QStringList{u"Claudia Werner"_s, u"Hinterhaus"_s, u"Wiesenweg 9"_s, u"24103 Kiel"_s};
}

void TestPostalAddress::addressBlock() {
  QFETCH(QStringList, values);
  QFETCH(QString, sender);
  QFETCH(QStringList, block);
  // QCOMPARE leaves the function when it fails, so a row with a missing value is reported here and
  // the loop below never indexes past the end of the list.
  QCOMPARE(values.size(), 11);
  exchange::AddressRecord a;
  // The order must match the value order given above the data table. Swapping two entries would
  // put the values into the wrong fields without a compile error.
  const Column columns[] = {Column::Salutation, Column::Title,   Column::Forename,    Column::Middlename,
                            Column::Surname,    Column::Company, Column::AdressLine1, Column::AdressLine2,
                            Column::Postcode,   Column::City,    Column::Country};
  // A null value leaves its column untouched, as in a record that never had it. A blank value such
  // as " " is not null and is stored, which is what the row with line breaks and blanks needs.
  for (int i = 0; i < 11; ++i)
    if (!values[i].isNull()) a[columns[i]] = values[i];
  QCOMPARE(print::addressBlock(a, sender), block);
}

void TestPostalAddress::theSendersCountryIsOneTheTableKnows() {
  // The default follows the system's locale; whatever it is, the address
  // block must recognise its own answer as the home country.
  const QString home = print::defaultSenderCountry();
  exchange::AddressRecord a;
  a[Column::Surname] = u"Lee"_s;
  a[Column::Country] = home;
  // The list's contains compares whole lines, so it finds the country line but not a part of
  // another line. With home set to Germany, a line GERMANY would fail the test. An empty home has
  // no name to look for and passes by the second condition.
  QVERIFY(!print::addressBlock(a, home).contains(home.toUpper()) || home.isEmpty());
  // The exact name can be expected only where the system's territory is known, so this part runs
  // on German systems and is skipped elsewhere.
  if (QLocale::system().territory() == QLocale::Germany) {
    QCOMPARE(home, u"Germany"_s);
    QCOMPARE(print::postalCountry(home), PostalCountry::Germany);
  }
}

// These tests only handle strings, so they run without a GUI application and need no display.
QTEST_GUILESS_MAIN(TestPostalAddress)
#include "tst_postaladdress.moc"
