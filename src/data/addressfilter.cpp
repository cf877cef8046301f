#include "data/addressfilter.h"

#include <QStringList>

#include "db/connection.h"
#include "data/phoneindex.h"
#include "db/query.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// The same expression as the indexes of the schema step for find and sort.
QString folded(const QString& column) { return column + u" COLLATE UNICODE_CI_AI"_s; }

const char* const kAddressColumns[] = {"SURNAME", "FORENAME", "COMPANY", "CITY", "POSTCODE"};

QString operationFor(MatchMode mode) {
  // The parameter's own type, not the column's: a text longer than the
  // column then simply matches nothing.
  return mode == MatchMode::StartsWith
             ? u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength)
             : u" CONTAINING CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength);
}

QString phoneOperationFor(MatchMode mode) {
  return mode == MatchMode::StartsWith
             ? u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET ASCII)"_s.arg(maxSearchLength)
             : u" CONTAINING CAST(? AS VARCHAR(%1) CHARACTER SET ASCII)"_s.arg(maxSearchLength);
}

QString searchValue(const QString& text) { return text.trimmed().left(maxSearchLength); }

// One word of the search, and the number it stands for when it is one.
struct Term {
  QString text;
  QString phone;
};

// A text of digits and the characters numbers are written with is one
// number, blanks and all ("0151 234"); any other text is words, each of which
// must match, and neighbouring numbers in it are one number again.
QList<Term> termsOf(const QString& value) {
  const QString whole = phoneSearchKey(value);
  if (!whole.isEmpty()) return {{value, whole}};
  QList<Term> terms;
  bool lastIsNumber = false;
  for (const QString& word : value.split(u' ', Qt::SkipEmptyParts)) {
    const QString w = word.trimmed();
    if (w.isEmpty()) continue;
    const QString number = phoneSearchKey(w);
    if (!number.isEmpty() && lastIsNumber) {
      // "becker 0151 234": the number is one word, blanks and all.
      terms.last().text += u' ' + w;
      terms.last().phone = phoneSearchKey(terms.last().text);
    } else {
      terms << Term{w, number};
    }
    lastIsNumber = !number.isEmpty();
  }
  return terms;
}

// The term that walks its indexes: the longest, as the likeliest to match
// the fewest addresses.
qsizetype leadingTerm(const QList<Term>& terms) {
  qsizetype best = 0;
  for (qsizetype i = 1; i < terms.size(); ++i) {
    if (terms[i].text.size() > terms[best].text.size()) best = i;
  }
  return best;
}

// The contacts of an address found by their digits: each contact is looked up
// by its key in the phone index's primary key, with the digits beside it.
QString phoneContacts(MatchMode mode) {
  return u"SELECT E.ADRESSID FROM CONTACT E WHERE EXISTS (SELECT 1 FROM CONTACTPHONE P WHERE P.CONTACTID = "
         "E.CONTACTID AND P.DIGITS"_s +
         phoneOperationFor(mode) + u')';
}

// The address (its columns prefixed by `prefix`) matches `term` in one of its
// columns or through one of its contacts. Checked row by row: the contacts are
// looked up by the address alone ("|| ''" keeps the server from gathering
// every contact that matches for each row).
QString anywhere(const Term& term, MatchMode mode, const QString& prefix, QVariantList& params,
                 bool columnsOnly = false) {
  const QString operation = operationFor(mode);
  QStringList parts;
  for (const char* column : kAddressColumns) {
    parts << folded(prefix + QLatin1String(column)) + operation;
    params << term.text;
  }
  if (columnsOnly) return u'(' + parts.join(u" OR "_s) + u')';
  parts
      << prefix +
             u"ADRESSID IN (SELECT E.ADRESSID FROM CONTACT E WHERE (E.CONTENT1 || '') COLLATE UNICODE_CI_AI"_s +
             operation + u')';
  params << term.text;
  if (!term.phone.isEmpty()) {
    parts << prefix + u"ADRESSID IN ("_s + phoneContacts(mode) + u')';
    params << term.phone;
  }
  return u'(' + parts.join(u" OR "_s) + u')';
}

// Every term but the leading one, as a condition on alias A.
QString others(const QList<Term>& terms, qsizetype leading, MatchMode mode, QVariantList& params,
               bool columnsOnly = false) {
  QStringList parts;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    if (i != leading) parts << anywhere(terms[i], mode, u"A."_s, params, columnsOnly);
  }
  return parts.join(u" AND "_s);
}

// Every match in one set the server reads from all the indexes at once:
// right for a search shown in an order the user chose, which has to see all
// matches anyway, and for "contains", which reads the table in key order.
AddressFilter allMatches(const QList<Term>& terms, MatchMode mode) {
  AddressFilter filter;
  if (mode == MatchMode::Contains) {
    // An address also matches through its contacts' e-mail or phone.
    QStringList parts;
    for (const Term& term : terms) parts << anywhere(term, mode, QString(), filter.params);
    filter.condition = parts.join(u" AND "_s);
    return filter;
  }
  // Each branch reads the leading term's indexes and checks the others on the
  // rows found; the union gives each address once.
  const qsizetype leading = leadingTerm(terms);
  const Term& lead = terms[leading];
  const QString operation = operationFor(mode);
  const bool more = terms.size() > 1;
  QStringList parts;
  for (const char* column : kAddressColumns) {
    parts << folded(u"A."_s + QLatin1String(column)) + operation;
    filter.params << lead.text;
  }
  QString direct = u"SELECT A.ADRESSID FROM ADRESS A WHERE ("_s + parts.join(u" OR "_s) + u')';
  if (more) direct += u" AND "_s + others(terms, leading, mode, filter.params);
  QString contacts = u"SELECT C.ADRESSID FROM CONTACT C"_s +
                     (more ? u" JOIN ADRESS A ON A.ADRESSID = C.ADRESSID"_s : QString()) + u" WHERE "_s +
                     folded(u"C.CONTENT1"_s) + operation;
  filter.params << lead.text;
  if (more) contacts += u" AND "_s + others(terms, leading, mode, filter.params);
  filter.keys = direct + u" UNION "_s + contacts;
  if (!lead.phone.isEmpty()) {
    QString phones = u"SELECT C.ADRESSID FROM CONTACTPHONE P JOIN CONTACT C ON C.CONTACTID = P.CONTACTID"_s +
                     (more ? u" JOIN ADRESS A ON A.ADRESSID = C.ADRESSID"_s : QString()) +
                     u" WHERE P.DIGITS"_s + phoneOperationFor(mode);
    filter.params << lead.phone;
    if (more) phones += u" AND "_s + others(terms, leading, mode, filter.params);
    filter.keys += u" UNION "_s + phones;
  }
  return filter;
}

// "Starts with" in the order of what matched: the surnames first, then the
// forenames, companies, cities and post codes, then the addresses found
// through a contact, each group in the linguistic order of the matching text,
// and last those found by a phone number's digits.
// Each group walks its own index in that order and the union reads a group
// only once the ones before it are exhausted, so the first screen costs the
// same on a million addresses as on forty: the server never gathers every
// "Müller" before the first one comes back. A group leaves out the addresses
// an earlier group has shown, which keeps each address once without a sort.
// With several words the longest walks the indexes and each row it finds is
// checked for the others: first in the address's own columns, then, in a
// second round of the same groups, through its contacts.
// How the words other than the leading one are checked in a round of groups.
enum class OtherWords {
  None,          // there are none
  InColumns,     // each in the address's own columns: cheap, and the best matches
  NotAllColumns  // the rest: some only through a contact
};

// Forename and surname as one text, either way round, as the name indexes of
// the schema step for people search are built.
QString fullName(bool surnameFirst) {
  const QString first = surnameFirst ? u"A.SURNAME"_s : u"A.FORENAME"_s;
  const QString second = surnameFirst ? u"A.FORENAME"_s : u"A.SURNAME"_s;
  return u"(COALESCE(TRIM("_s + first + u"), '') || ' ' || COALESCE(TRIM("_s + second +
         u"), '')) COLLATE UNICODE_CI_AI"_s;
}

void addGroups(const QList<Term>& terms, OtherWords otherWords, AddressFilter& filter, QStringList& groups) {
  const qsizetype leading = leadingTerm(terms);
  const Term& lead = terms[leading];
  const QString& value = lead.text;
  const QString operation = operationFor(MatchMode::StartsWith);
  QStringList shownBefore;  // an earlier group's condition on alias A
  QVariantList paramsBefore;
  QStringList names;
  for (const Term& term : terms) names << term.text;
  const QString name = names.join(u' ');
  auto addOthers = [&](QString& group) {
    if (otherWords == OtherWords::None) return;
    // Shown already by the full name.
    for (bool surnameFirst : {false, true}) {
      group += u" AND ("_s + fullName(surnameFirst) + operation + u") IS NOT TRUE"_s;
      filter.params << name;
    }
    if (otherWords == OtherWords::InColumns) {
      group += u" AND "_s + others(terms, leading, MatchMode::StartsWith, filter.params, true);
      return;
    }
    group += u" AND "_s + others(terms, leading, MatchMode::StartsWith, filter.params) + u" AND ("_s +
             others(terms, leading, MatchMode::StartsWith, filter.params, true) + u") IS NOT TRUE"_s;
  };
  for (const char* name : kAddressColumns) {
    const QString column = QLatin1String(name);
    QString group = u"SELECT A.ADRESSID FROM ADRESS A WHERE "_s + folded(u"A."_s + column) + operation;
    filter.params << value;
    for (const QString& earlier : std::as_const(shownBefore)) group += u" AND "_s + earlier;
    filter.params << paramsBefore;
    addOthers(group);
    group += u" ORDER BY "_s + folded(u"A."_s + column);
    groups << group;
    shownBefore << u"("_s + folded(u"A."_s + column) + operation + u") IS NOT TRUE"_s;
    paramsBefore << value;
  }
  // A contact stands for its address only as the first of that address's
  // contacts to match. The look-up of the earlier contacts must go by the
  // address alone: "+ 0" and "|| ''" keep the server from also collecting
  // every contact below this one's key, or every contact that matches, for
  // each row.
  QString contacts = u"SELECT C.ADRESSID FROM CONTACT C JOIN ADRESS A ON A.ADRESSID = C.ADRESSID WHERE "_s +
                     folded(u"C.CONTENT1"_s) + operation;
  filter.params << value;
  for (const QString& earlier : std::as_const(shownBefore)) contacts += u" AND "_s + earlier;
  filter.params << paramsBefore;
  const QString matchingContact = u" AND (E.CONTENT1 || '') COLLATE UNICODE_CI_AI"_s + operation;
  contacts +=
      u" AND NOT EXISTS (SELECT 1 FROM CONTACT E WHERE E.ADRESSID = C.ADRESSID"
      u" AND E.CONTACTID + 0 < C.CONTACTID"_s +
      matchingContact + u')';
  filter.params << value;
  addOthers(contacts);
  contacts += u" ORDER BY "_s + folded(u"C.CONTENT1"_s);
  groups << contacts;
  if (!lead.phone.isEmpty()) {
    // By the digits, the addresses none of the groups before has shown; a
    // contact stands for its address as the first of its matching forms of
    // the first of its matching contacts.
    const QString phoneOperation = phoneOperationFor(MatchMode::StartsWith);
    QString phones =
        u"SELECT C.ADRESSID FROM CONTACTPHONE P JOIN CONTACT C ON C.CONTACTID = P.CONTACTID "
        "JOIN ADRESS A ON A.ADRESSID = C.ADRESSID WHERE P.DIGITS"_s +
        phoneOperation;
    filter.params << lead.phone;
    for (const QString& earlier : std::as_const(shownBefore)) phones += u" AND "_s + earlier;
    filter.params << paramsBefore;
    phones +=
        u" AND NOT EXISTS (SELECT 1 FROM CONTACT E WHERE E.ADRESSID = C.ADRESSID"_s + matchingContact + u')';
    filter.params << value;
    phones +=
        u" AND NOT EXISTS (SELECT 1 FROM CONTACT E WHERE E.ADRESSID = C.ADRESSID AND EXISTS ("
        u"SELECT 1 FROM CONTACTPHONE Q WHERE Q.CONTACTID = E.CONTACTID AND Q.DIGITS"_s +
        phoneOperation +
        u" AND (E.CONTACTID < C.CONTACTID OR (E.CONTACTID = C.CONTACTID AND Q.DIGITS < P.DIGITS))))"_s;
    filter.params << lead.phone;
    addOthers(phones);
    phones += u" ORDER BY P.DIGITS"_s;
    groups << phones;
  }
}

AddressFilter matchesByField(const QList<Term>& terms) {
  AddressFilter filter;
  QStringList groups;
  if (terms.size() == 1) {
    addGroups(terms, OtherWords::None, filter, groups);
  } else {
    // "anna beck" and "becker anna" first, each read from its name index in
    // order: the people search's usual case costs a few index entries.
    QStringList names;
    for (const Term& term : terms) names << term.text;
    const QString name = names.join(u' ');
    const QString operation = operationFor(MatchMode::StartsWith);
    groups << u"SELECT A.ADRESSID FROM ADRESS A WHERE "_s + fullName(false) + operation + u" ORDER BY "_s +
                  fullName(false);
    filter.params << name;
    groups << u"SELECT A.ADRESSID FROM ADRESS A WHERE "_s + fullName(true) + operation + u" AND ("_s +
                  fullName(false) + operation + u") IS NOT TRUE ORDER BY "_s + fullName(true);
    filter.params << name << name;
    // Rows whose other words need a look at their contacts cost many reads
    // each; they come after every address that matches by its own columns.
    addGroups(terms, OtherWords::InColumns, filter, groups);
    addGroups(terms, OtherWords::NotAllColumns, filter, groups);
  }
  // An ORDER BY inside a derived table keeps its order through UNION ALL.
  for (QString& group : groups) group = u"SELECT ADRESSID FROM ("_s + group + u')';
  filter.keys = groups.join(u" UNION ALL "_s);
  return filter;
}

}  // namespace

AddressFilter addressFilter(const QString& text, MatchMode mode) {
  const QString value = searchValue(text);
  if (value.isEmpty()) return {};
  const QList<Term> terms = termsOf(value);
  if (terms.isEmpty()) return {};
  return mode == MatchMode::StartsWith ? matchesByField(terms) : allMatches(terms, mode);
}

AddressFilter addressFilter(const QString& text, MatchMode mode, FoundOrder order, db::Connection& connection,
                            int contactLimit) {
  if (order == FoundOrder::ByMatch || mode != MatchMode::StartsWith) return addressFilter(text, mode);
  const QString value = searchValue(text);
  if (value.isEmpty()) return {};
  const QList<Term> terms = termsOf(value);
  if (terms.isEmpty()) return {};
  const QString operation = operationFor(MatchMode::StartsWith);
  AddressFilter direct;
  QStringList conditions;
  for (const Term& term : terms) {
    QList<QVariantList> rows =
        connection.SelectRows(u"SELECT C.ADRESSID FROM CONTACT C WHERE "_s + folded(u"C.CONTENT1"_s) +
                                  operation + u" ROWS %1"_s.arg(contactLimit * 4 + 1),
                              {term.text});
    if (!term.phone.isEmpty() && rows.size() <= contactLimit * 4) {
      rows += connection.SelectRows(
          u"SELECT C.ADRESSID FROM CONTACTPHONE P JOIN CONTACT C ON C.CONTACTID = P.CONTACTID WHERE P.DIGITS"_s +
              phoneOperationFor(MatchMode::StartsWith) + u" ROWS %1"_s.arg(contactLimit * 4 + 1),
          {term.phone});
    }
    QList<qint64> ids;
    for (const QVariantList& row : std::as_const(rows)) {
      if (!row.value(0).isNull() && !ids.contains(row.value(0).toLongLong()))
        ids << row.value(0).toLongLong();
    }
    if (ids.size() > contactLimit || rows.size() > contactLimit * 4) return allMatches(terms, mode);
    QStringList parts;
    for (const char* column : kAddressColumns) {
      parts << folded(QLatin1String(column)) + operation;
      direct.params << term.text;
    }
    if (!ids.isEmpty()) {
      parts << u"ADRESSID IN ("_s + QStringList(ids.size(), u"?"_s).join(u", "_s) + u')';
      for (qint64 id : std::as_const(ids)) direct.params << QVariant::fromValue(id);
    }
    conditions << (terms.size() > 1 ? u'(' + parts.join(u" OR "_s) + u')' : parts.join(u" OR "_s));
  }
  direct.condition = conditions.join(u" AND "_s);
  return direct;
}

bool searchesPhoneNumbers(const QString& text) {
  const QList<Term> terms = termsOf(searchValue(text));
  return std::any_of(terms.begin(), terms.end(), [](const Term& t) { return !t.phone.isEmpty(); });
}

int contactMatch(const QString& content, const QString& country, const QString& text, MatchMode mode) {
  // Near enough to UNICODE_CI_AI for picking a row: without case and accents.
  auto fold = [](const QString& s) {
    QString out;
    for (QChar c : s.normalized(QString::NormalizationForm_D)) {
      if (c.category() != QChar::Mark_NonSpacing) out += c;
    }
    return out.toCaseFolded();
  };
  auto matches = [mode](const QString& value, const QString& part) {
    return mode == MatchMode::StartsWith ? value.startsWith(part) : value.contains(part);
  };
  const QString value = fold(content);
  const QList<Term> terms = termsOf(searchValue(text));
  if (std::any_of(terms.begin(), terms.end(), [](const Term& t) { return !t.phone.isEmpty(); })) {
    const QStringList forms = phoneForms(content, country);
    for (const Term& term : terms) {
      if (term.phone.isEmpty()) continue;
      for (const QString& form : forms) {
        if (matches(form, term.phone)) return 2;
      }
    }
  }
  for (const Term& term : terms) {
    if (matches(value, fold(term.text))) return 1;
  }
  return 0;
}

void applyAddressFilter(db::Query& addresses, const AddressFilter& filter) {
  addresses.setKeyFilter(u"ADRESSID"_s, filter.keys, filter.keys.isEmpty() ? QVariantList() : filter.params);
  addresses.setFilter(filter.condition, filter.condition.isEmpty() ? QVariantList() : filter.params);
}

QString linguisticOrder(const QString& column, bool isText, Qt::SortOrder order) {
  return (isText ? folded(column) : column) + (order == Qt::DescendingOrder ? u" DESC"_s : QString());
}

}  // namespace data
