#include "db/field.h"

namespace db {

Field::Field(Query* dataSet, FieldValues& values, FieldDef def, int index)
    : m_dataSet(dataSet), m_values(&values), m_def(std::move(def)), m_index(index) {}

int Field::DisplayWidth() const {
  if (m_def.displayWidth > 0) return m_def.displayWidth;
  return m_def.kind == FieldKind::LargeInt ? 15 : m_def.size;
}

QVariant Field::Value() const { return m_values->fieldValue(m_index); }

void Field::setValue(const QVariant& value) { m_values->setFieldValue(m_index, value); }

}  // namespace db
