/*
 * Keeps the fields of a dataset and finds the result column behind each one. A field holds no
 * value itself: reads and writes go by its index to the dataset's FieldValues. One index runs
 * through the persistent fields and on into the hidden ones, and m_columns follows the same order,
 * so it is filled by bind() for each new result before columns are looked up.
 */
#include "db/field.h"

#include "db/databaseerror.h"
#include "db/sqlmessage.h"
#include "db/sqlshape.h"

namespace db {

Field::Field(Query* dataSet, FieldValues& values, FieldDef def, int index)
    : m_dataSet(dataSet), m_values(&values), m_def(std::move(def)), m_index(index) {}

int Field::DisplayWidth() const {
  if (m_def.displayWidth > 0) return m_def.displayWidth;
  return m_def.kind == FieldKind::LargeInt ? 15 : m_def.size;
}

QVariant Field::Value() const { return m_values->fieldValue(m_index); }

void Field::setValue(const QVariant& value) { m_values->setFieldValue(m_index, value); }

FieldList::FieldList(Query* dataSet, FieldValues& values) : m_dataSet(dataSet), m_values(&values) {}

Field* FieldList::add(const FieldDef& def, bool open) {
  if (open) throw DatabaseError(QStringLiteral("Cannot add a field to an open dataset."));
  // Hidden fields are numbered after the persistent ones, so a later persistent field would take
  // an index already given out.
  if (!m_hiddenFields.empty()) {
    throw DatabaseError(QStringLiteral("Persistent fields must be added before hidden ones."));
  }
  m_defaultFields = false;
  m_fields.push_back(std::make_unique<Field>(m_dataSet, *m_values, def, static_cast<int>(m_fields.size())));
  return m_fields.back().get();
}

Field* FieldList::find(const QString& fieldName) const {
  for (const auto& f : m_fields) {
    if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return f.get();
  }
  return nullptr;
}

Field* FieldList::addHidden(const FieldDef& def, const OutputLayout* open) {
  // Asking again for a hidden field returns the existing one; the new definition is ignored.
  if (Field* known = findHidden(def.fieldName)) return known;
  if (find(def.fieldName)) {
    throw DatabaseError(QStringLiteral("Field %1 is already a persistent field.").arg(def.fieldName));
  }
  // Without persistent fields every column is a field already.
  if (m_fields.empty() || m_defaultFields) {
    throw DatabaseError(QStringLiteral("Hidden fields need persistent fields before them."));
  }
  auto field = std::make_unique<Field>(m_dataSet, *m_values, def, allCount());
  // On an open dataset the column is looked up before the field is stored, so a name missing from
  // the result throws and leaves both lists as they were. On a closed one, bind() finds the column
  // later.
  if (open) m_columns.push_back(resultColumnOf(*open, *field));
  m_hiddenFields.push_back(std::move(field));
  return m_hiddenFields.back().get();
}

Field* FieldList::findHidden(const QString& fieldName) const {
  for (const auto& f : m_hiddenFields) {
    if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return f.get();
  }
  return nullptr;
}

Field* FieldList::at(int index) const {
  if (index < 0) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (i < m_fields.size()) return m_fields[i].get();
  // With 3 persistent and 2 hidden fields, index 4 gives the second hidden field and index 5 gives
  // null.
  if (i - m_fields.size() < m_hiddenFields.size()) return m_hiddenFields[i - m_fields.size()].get();
  return nullptr;
}

int FieldList::resultColumnOf(const OutputLayout& layout, const Field& field) const {
  const int column = layout.indexOf(field.FieldName());
  if (column < 0)
    throw DatabaseError(QStringLiteral("Field %1 not found in the result.").arg(field.FieldName()));
  return column;
}

void FieldList::bind(const OutputLayout& layout) {
  // Default fields are made anew for each result, so Field pointers from the previous one are no
  // longer valid.
  if (m_fields.empty() || m_defaultFields) {
    m_fields.clear();
    for (const ColumnInfo& c : layout.columns()) {
      // The record version column gets no default field, so field indexes and result columns can
      // differ.
      if (c.name == recordVersionColumn()) continue;
      FieldDef def;
      def.name = c.name;
      def.fieldName = c.name;
      def.kind = c.kind == ColumnKind::Integer ? FieldKind::LargeInt : FieldKind::String;
      def.size = c.kind == ColumnKind::Integer ? 0 : static_cast<int>(c.length);
      m_fields.push_back(
          std::make_unique<Field>(m_dataSet, *m_values, def, static_cast<int>(m_fields.size())));
    }
    m_defaultFields = true;
  }
  m_columns.clear();
  for (const auto& f : m_fields) m_columns.push_back(resultColumnOf(layout, *f));
  for (const auto& f : m_hiddenFields) m_columns.push_back(resultColumnOf(layout, *f));
}

QVariant FieldList::converted(int fieldIndex, const QVariant& value) const {
  const Field* field = at(fieldIndex);
  if (!field) throw DatabaseError(QStringLiteral("The dataset has no field %1.").arg(fieldIndex));
  const Field& f = *field;
  QVariant v = value;
  // For an integer field " 42 " becomes 42, blank text becomes NULL and "4x" throws. NULL passes
  // through unchanged for either kind.
  if (!v.isNull() && f.Kind() == FieldKind::LargeInt) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) {
      v = QVariant();
    } else {
      bool ok = false;
      const qint64 n = text.toLongLong(&ok);
      if (!ok)
        throw DatabaseError(
            QStringLiteral("\"%1\" is not a valid integer value for %2.").arg(text, f.FieldName()));
      v = QVariant::fromValue<qint64>(n);
    }
  } else if (!v.isNull()) {
    v = v.toString();
  }
  return v;
}

}  // namespace db
