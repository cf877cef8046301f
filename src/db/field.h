#pragma once

#include <QFlags>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class OutputLayout;
class Query;

enum class FieldKind { LargeInt, String };

enum ProviderFlag {
  pfInUpdate = 0x01,
  pfInWhere = 0x02,
  pfInKey = 0x04,
  pfHidden = 0x08,
  pfRefreshOnInsert = 0x10,
  pfRefreshOnUpdate = 0x20,
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

struct FieldDef {
  QString name;       // the component's name, e.g. ZQuery1ADRESSID
  QString fieldName;  // the result column it shows
  FieldKind kind = FieldKind::String;
  int size = 0;  // string fields: bytes
  bool required = false;
  db::ProviderFlags providerFlags = pfInUpdate | pfInWhere;
  int displayWidth = 0;  // 0: the kind's default
};

// What a field reads and sets its value through: its dataset's current row.
class FieldValues {
 public:
  virtual QVariant fieldValue(int fieldIndex) const = 0;
  virtual void setFieldValue(int fieldIndex, const QVariant& value) = 0;

 protected:
  ~FieldValues() = default;
};

// A persistent field of a dataset: its definition, and the value of the
// dataset's current row.
class Field {
 public:
  // `values` is the dataset's own.
  Field(Query* dataSet, FieldValues& values, FieldDef def, int index);

  QString Name() const { return m_def.name; }
  QString FieldName() const { return m_def.fieldName; }
  FieldKind Kind() const { return m_def.kind; }
  int Size() const { return m_def.size; }
  bool Required() const { return m_def.required; }
  db::ProviderFlags ProviderFlags() const { return m_def.providerFlags; }
  int DisplayWidth() const;
  int Index() const { return m_index; }
  Query* DataSet() const { return m_dataSet; }

  // NULL is an invalid QVariant; 64-bit integers arrive as qint64, strings as QString.
  QVariant Value() const;
  // Needs the dataset in edit or insert state.
  void setValue(const QVariant& value);
  bool IsNull() const { return Value().isNull(); }
  QString AsString() const { return Value().toString(); }
  qint64 AsLargeInt() const { return Value().toLongLong(); }
  void Clear() { setValue(QVariant()); }

 private:
  Query* m_dataSet;
  FieldValues* m_values;
  FieldDef m_def;
  int m_index;
};

// The fields of a dataset: its persistent ones in index order, then hidden
// ones over result columns the persistent ones leave out, and the result
// column each one shows.
class FieldList {
 public:
  FieldList(Query* dataSet, FieldValues& values);

  const std::vector<std::unique_ptr<Field>>& persistent() const { return m_fields; }
  int allCount() const { return static_cast<int>(m_fields.size() + m_hiddenFields.size()); }
  Field* find(const QString& fieldName) const;
  Field* findHidden(const QString& fieldName) const;
  Field* at(int index) const;
  // The result column of a field, by its index, while the dataset is open.
  int column(int fieldIndex) const { return m_columns[static_cast<std::size_t>(fieldIndex)]; }

  Field* add(const FieldDef& def, bool open);
  // `open`: the dataset's result, while it is open.
  Field* addHidden(const FieldDef& def, const OutputLayout* open);
  // Binds the fields to a new result; without persistent fields there is one
  // for each of its columns.
  void bind(const OutputLayout& layout);
  // A value as the field by `fieldIndex` holds it: a 64-bit integer from its
  // text for an integer field, else text.
  QVariant converted(int fieldIndex, const QVariant& value) const;

 private:
  int resultColumnOf(const OutputLayout& layout, const Field& field) const;

  Query* m_dataSet;
  FieldValues* m_values;
  std::vector<std::unique_ptr<Field>> m_fields;
  std::vector<std::unique_ptr<Field>> m_hiddenFields;
  bool m_defaultFields = false;
  std::vector<int> m_columns;  // field index (hidden ones too) -> result column
};

}  // namespace db
