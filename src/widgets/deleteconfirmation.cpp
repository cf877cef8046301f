#include "deleteconfirmation.h"

#include <QApplication>
#include <QMessageBox>

namespace widgets {

namespace {

DeleteConfirmation& installed() {
  static DeleteConfirmation confirmation;
  return confirmation;
}

}  // namespace

bool ConfirmDelete(QWidget* parent) {
  if (const DeleteConfirmation& confirmation = installed()) return confirmation(parent);
  QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                  QCoreApplication::translate("widgets", "Delete record?"),
                  QMessageBox::Ok | QMessageBox::Cancel, parent ? parent->window() : nullptr);
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

DeleteConfirmation setDeleteConfirmation(DeleteConfirmation confirmation) {
  DeleteConfirmation previous = std::move(installed());
  installed() = std::move(confirmation);
  return previous;
}

}  // namespace widgets
