#include "dbgriddelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QValidator>

#include "dbgridmodel.h"
#include "exceptionrelay.h"
#include "field.h"

namespace widgets {

namespace {

// Limits a text to a number of characters. QLineEdit's own limit counts UTF-16
// units: it would let only half as many emoji in as the column holds, and cut a
// loaded value, possibly between the two halves of a character.
class CharacterLimit : public QValidator {
 public:
  CharacterLimit(qsizetype limit, QObject* parent) : QValidator(parent), m_limit(limit) {}

  State validate(QString& input, int& pos) const override {
    Q_UNUSED(pos);
    qsizetype characters = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
      // The second half of a pair belongs to the character counted before it.
      if (!(input[i].isLowSurrogate() && i > 0 && input[i - 1].isHighSurrogate())) ++characters;
    }
    return characters <= m_limit ? Acceptable : Invalid;
  }

 private:
  qsizetype m_limit;
};

}  // namespace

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
