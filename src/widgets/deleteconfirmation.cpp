/*
 * Asks before a record is deleted, through an installed function or else a message box, with
 * wording that a dataset can supply itself. The installed function, the current text and the
 * datasets' own questions are function-local statics shared by all callers. ConfirmDelete stores
 * the text before asking, so an installed function, which receives only the parent, can read it
 * through CurrentDeleteQuestion.
 */
#include "widgets/deleteconfirmation.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <utility>

#include "db/query.h"

namespace widgets {

namespace {

DeleteConfirmation& installed() {
  static DeleteConfirmation confirmation;
  return confirmation;
}

QString& asked() {
  static QString question;
  return question;
}

struct OwnQuestion {
  QPointer<db::Query> dataSet;
  DeleteQuestion question;
};

QList<OwnQuestion>& ownQuestions() {
  static QList<OwnQuestion> questions;
  return questions;
}

QString questionFor(db::Query* dataSet) {
  if (dataSet) {
    for (const OwnQuestion& own : std::as_const(ownQuestions())) {
      if (own.dataSet == dataSet && own.question) {
        const QString text = own.question(*dataSet);
        // An empty text from the dataset's own question falls back to the general one.
        if (!text.isEmpty()) return text;
      }
    }
  }
  return QCoreApplication::translate("widgets", "Delete record?");
}

}  // namespace

bool ConfirmDelete(QWidget* parent, db::Query* dataSet) {
  // Puts the former text back on every way out, including an exception.
  QScopedValueRollback<QString> question(asked(), questionFor(dataSet));
  if (const DeleteConfirmation& confirmation = installed()) return confirmation(parent);
  QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), asked(),
                  QMessageBox::Ok | QMessageBox::Cancel, parent ? parent->window() : nullptr);
  // Enter and Escape both land on Cancel, so deleting takes a deliberate choice.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

DeleteConfirmation setDeleteConfirmation(DeleteConfirmation confirmation) {
  DeleteConfirmation previous = std::move(installed());
  installed() = std::move(confirmation);
  return previous;
}

QString CurrentDeleteQuestion() { return asked(); }

void setDeleteQuestion(db::Query* dataSet, DeleteQuestion question) {
  QList<OwnQuestion>& questions = ownQuestions();
  // Also sweeps out entries whose dataset is gone, and keeps at most one per dataset.
  questions.removeIf([dataSet](const OwnQuestion& own) { return !own.dataSet || own.dataSet == dataSet; });
  if (dataSet && question) questions.append({dataSet, std::move(question)});
}

}  // namespace widgets
