#include "db/field.h"

#include "db/query.h"

namespace db {

Field::Field(Query* dataSet, FieldDef def, int index) : m_dataSet(dataSet), m_def(std::move(def)), m_index(index) {}

int Field::DisplayWidth() const {
  if (m_def.displayWidth > 0) return m_def.displayWidth;
  return m_def.kind == FieldKind::LargeInt ? 15 : m_def.size;
}

QVariant Field::Value() const { return m_dataSet->fieldValue(m_index); }

void Field::setValue(const QVariant& value) { m_dataSet->setFieldValue(m_index, value); }

}  // namespace db
