#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace widgets {

// In-place editor of a grid cell. Every change is handed to the dataset as it
// is typed, so the record enters edit state at the first key stroke and a post
// from a navigator bar takes what is in the cell.
class DBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  // The editor opened last, while it exists.
  QWidget* lastEditor() const { return m_lastEditor; }

 private:
  mutable QPointer<QWidget> m_lastEditor;
};

}  // namespace widgets
