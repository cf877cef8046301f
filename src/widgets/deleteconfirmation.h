#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace db {
class Query;
}

namespace widgets {

// Asks whether the current record may be deleted; true to go ahead. The
// question names what goes when `dataSet` has one of its own (see
// setDeleteQuestion), else it is the general one.
bool ConfirmDelete(QWidget* parent, db::Query* dataSet = nullptr);

// Replaces the question (tests answer it without a display); an empty function
// restores the message box. Returns the previous one.
using DeleteConfirmation = std::function<bool(QWidget* parent)>;
DeleteConfirmation setDeleteConfirmation(DeleteConfirmation confirmation);

// The text of the question being asked, while it is asked.
QString CurrentDeleteQuestion();

// Gives a dataset's delete a question of its own, worded from its current
// record; an empty function returns it to the general question.
using DeleteQuestion = std::function<QString(db::Query& dataSet)>;
void setDeleteQuestion(db::Query* dataSet, DeleteQuestion question);

}  // namespace widgets
