#pragma once

#include <functional>

class QWidget;

namespace widgets {

// Asks whether the current record may be deleted; true to go ahead.
bool ConfirmDelete(QWidget* parent);

// Replaces the question (tests answer it without a display); an empty function
// restores the message box. Returns the previous one.
using DeleteConfirmation = std::function<bool(QWidget* parent)>;
DeleteConfirmation setDeleteConfirmation(DeleteConfirmation confirmation);

}  // namespace widgets
