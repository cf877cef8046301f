#include "widgets/dbgriddelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QValidator>

#include "widgets/characterlimit.h"
#include "widgets/dbgridmodel.h"
#include "widgets/exceptionrelay.h"
#include "db/field.h"

namespace widgets {

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  if (const auto* model = qobject_cast<const DBGridModel*>(index.model())) {
    if (const db::Field* f = model->fieldOf(index.column())) {
      if (f->Kind() == db::FieldKind::LargeInt) {
        static const QRegularExpression integer(QStringLiteral("-?[0-9]{0,19}"));
        editor->setValidator(new QRegularExpressionValidator(integer, editor));
        editor->setAlignment(Qt::AlignRight);
      } else if (f->Size() >= 4) {
        // String sizes count bytes of UTF-8, four for each character. A
        // loaded value is never checked, only what is typed.
        editor->setValidator(new CharacterLimit(f->Size() / 4, editor));
      }
    }
  }
  Q_UNUSED(option);
  connect(editor, &QLineEdit::textEdited, this, [this, editor] {
    // commitData is protected; emitting it from here is what the view expects.
    emit const_cast<DBGridDelegate*>(this)->commitData(editor);
  });
  m_lastEditor = editor;
  return editor;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  const QString text = index.data(Qt::EditRole).toString();
  // The echo of our own change: leave the cursor where the user is typing.
  if (line->text() != text) line->setText(text);
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  RunGuarded(editor->parent(), [&] { model->setData(index, line->text(), Qt::EditRole); });
}

}  // namespace widgets
