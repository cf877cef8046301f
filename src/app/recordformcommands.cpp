#include "app/recordformcommands.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "data/columncaptions.h"
#include "widgets/columnchooser.h"
#include "widgets/contactkinds.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/deleteconfirmation.h"
#include "widgets/exceptionrelay.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/recordform.h"

namespace {

void openForm(TBVFormMain& window, widgets::ContactKinds* kinds, bool newAddress) {
  TQuorinBRDataModule& data = *QuorinBRDataModule;
  if (!data.ZQuery1->Active()) return;
  // What the grids hold unposted is settled first, as moving to another row would.
  data.ZQuery1->CheckBrowseMode();
  if (!newAddress && data.ZQuery1->CurrentRow() < 0) return;
  kinds->reload();
  auto* form = new RecordForm(data.DataSource1, data.DataSource2, kinds, newAddress, &window);
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->open();
}

// Enter on an address opens the form, unless a cell is being edited, where
// it still confirms the cell.
class EnterOpensForm : public QObject {
 public:
  EnterOpensForm(widgets::DBGrid* grid, std::function<void()> open)
      : QObject(grid), m_grid(grid), m_open(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A cell's editor passes Enter on to the grid once it has taken it.
    if (watched == m_grid && event->type() == QEvent::KeyPress && QApplication::focusWidget() == m_grid) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const auto mods = key->modifiers() & ~Qt::KeypadModifier;
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        m_open();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  widgets::DBGrid* m_grid;
  std::function<void()> m_open;
};

QString addressName(const TQuorinBRDataModule& data) {
  QStringList parts;
  for (const db::Field* f : {data.ZQuery1FORENAME, data.ZQuery1MIDDLENAME, data.ZQuery1SURNAME}) {
    const QString part = f->AsString().simplified();
    if (!part.isEmpty()) parts.append(part);
  }
  QString name = parts.join(QLatin1Char(' '));
  if (name.isEmpty()) name = data.ZQuery1COMPANY->AsString().simplified();
  return name;
}

void nameControls(TBVFormMain& window) {
  window.DBGrid1->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Addresses"));
  window.DBGrid2->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Contacts"));
  window.DBNavigator3->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Address navigator"));
  window.DBNavigator2->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Contact navigator"));
  window.Memo1->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Connection parameters"));
  window.LabelZConnInfo->setAccessibleName(window.LabelZConnInfo->text().trimmed());
  window.Panel1->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Addresses and contacts"));
  window.Panel2->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Connection overview"));
  window.PanelmAINbOTTOM->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Database commands"));
  for (widgets::DBNavigator* bar : {window.DBNavigator3, window.DBNavigator2}) {
    const QString of = bar == window.DBNavigator3
                           ? QCoreApplication::translate("RecordFormCommands", "address")
                           : QCoreApplication::translate("RecordFormCommands", "contact");
    for (int i = 0; i < widgets::DBNavigator::ButtonCount; ++i) {
      QToolButton* b = bar->button(static_cast<widgets::DBNavigator::NavigateBtn>(i));
      b->setAccessibleName(QStringLiteral("%1 (%2)").arg(b->toolTip(), of));
    }
  }
}

}  // namespace

void installRecordFormCommands(TBVFormMain& window) {
  TQuorinBRDataModule& data = *QuorinBRDataModule;

  // The contact dataset's stored fields leave the kind out; a hidden field
  // lets the form and the grid set it without changing what the dataset exposes.
  db::FieldDef kindDef;
  kindDef.name = QStringLiteral("ZQuery2CONTACTPOSSIBILITYID");
  kindDef.fieldName = QString::fromLatin1(widgets::kContactKindField);
  kindDef.kind = db::FieldKind::LargeInt;
  data.ZQuery2->addHiddenField(kindDef);

  auto* kinds = new widgets::ContactKinds(data.ZConnectionMain, &window);
  kinds->setObjectName(QStringLiteral("ContactKinds"));

  auto* addressColumns = new widgets::ColumnChooser(window.DBGrid1, QStringLiteral("DBGrid1"));
  addressColumns->setObjectName(QStringLiteral("DBGrid1Columns"));
  auto* contactColumns = new widgets::ColumnChooser(window.DBGrid2, QStringLiteral("DBGrid2"),
                                                    {QString::fromLatin1(widgets::kContactKindField)});
  contactColumns->setObjectName(QStringLiteral("DBGrid2Columns"));
  addressColumns->setFieldCaption([](const QString& field) { return data::ColumnCaption(u"ADRESS", field); });
  contactColumns->setFieldCaption(
      [](const QString& field) { return data::ColumnCaption(u"CONTACT", field); });
  widgets::attachContactKindColumn(*window.DBGrid2, kinds);
  RecordForm::enableCtrlClickOpen(*window.DBGrid2, kinds);

  TBVFormMain* w = &window;
  auto open = [w, kinds](bool newAddress) {
    widgets::RunGuarded(w, [&] { openForm(*w, kinds, newAddress); });
  };

  // A double-click opens the form; F2 and typing still edit the cell.
  widgets::DBGrid* addresses = window.DBGrid1;
  addresses->setEditTriggers(addresses->editTriggers() & ~QAbstractItemView::DoubleClicked);
  QObject::connect(addresses, &QAbstractItemView::doubleClicked, &window, [open] { open(false); });
  addresses->installEventFilter(new EnterOpensForm(addresses, [open] { open(false); }));

  QMenu* edit = window.editMenu();
  QAction* editAddress =
      edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Edit address..."), &window,
                      [open] { open(false); });
  editAddress->setObjectName(QStringLiteral("EditAddressAction"));
  editAddress->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  QAction* newAddress = edit->addAction(QCoreApplication::translate("RecordFormCommands", "&New address..."),
                                        &window, [open] { open(true); });
  newAddress->setObjectName(QStringLiteral("NewAddressAction"));
  newAddress->setShortcut(QKeySequence::New);
  QAction* openContact = edit->addAction(
      QCoreApplication::translate("RecordFormCommands", "&Open contact"), &window, [w, kinds] {
        widgets::RunGuarded(w, [&] {
          if (!RecordForm::openCurrentContact(*QuorinBRDataModule->ZQuery2, *kinds) && w->statusBar())
            w->statusBar()->showMessage(
                QCoreApplication::translate(
                    "RecordFormCommands",
                    "The current contact is neither an e-mail address nor a phone number."),
                5000);
        });
      });
  openContact->setObjectName(QStringLiteral("OpenContactAction"));
  openContact->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));

  // The navigator bars never take the focus; what only they offer is here too,
  // for the dataset of the grid the user works in.
  auto focused = [w]() -> db::Query* {
    QWidget* f = QApplication::focusWidget();
    const bool contacts = f && (f == w->DBGrid2 || w->DBGrid2->isAncestorOf(f));
    return contacts ? QuorinBRDataModule->ZQuery2 : QuorinBRDataModule->ZQuery1;
  };
  edit->addSeparator();
  QAction* post = edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Save record"), &window,
                                  [w, focused] {
                                    widgets::RunGuarded(w, [&] {
                                      db::Query* q = focused();
                                      if (q->Active()) q->Post();
                                    });
                                  });
  post->setObjectName(QStringLiteral("PostRecordAction"));
  post->setShortcut(QKeySequence::Save);
  QAction* refresh =
      edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Refresh"), &window, [w, focused] {
        widgets::RunGuarded(w, [&] {
          db::Query* q = focused();
          if (q->Active() && q->State() == db::DataSetState::dsBrowse) q->Refresh();
        });
      });
  refresh->setObjectName(QStringLiteral("RefreshAction"));
  refresh->setShortcut(QKeySequence::Refresh);

  // The column menus of the titles, reachable from the keyboard as well.
  QMenu* view = window.viewMenu();
  for (auto [chooser, title] :
       {std::pair{addressColumns, QCoreApplication::translate("RecordFormCommands", "&Address columns")},
        std::pair{contactColumns, QCoreApplication::translate("RecordFormCommands", "&Contact columns")}}) {
    QMenu* sub = view->addMenu(title);
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, chooser] {
      sub->clear();
      QMenu* built = chooser->createMenu(sub);
      sub->addActions(built->actions());
    });
  }

  widgets::setDeleteQuestion(data.ZQuery1, [](db::Query& q) -> QString {
    const TQuorinBRDataModule& d = *QuorinBRDataModule;
    // A row never posted is only discarded; the general question fits it.
    if (!d.ZQuery2 || q.State() == db::DataSetState::dsInsert || q.CurrentRow() < 0) return {};
    QString name = addressName(d);
    if (name.isEmpty()) name = QCoreApplication::translate("RecordFormCommands", "this address");
    const int n = d.ZQuery2->Active() ? d.ZQuery2->RecordCount() : 0;
    if (n == 0) return QCoreApplication::translate("RecordFormCommands", "Delete %1?").arg(name);
    // Worded apart, so the English text reads right without a translation.
    if (n == 1)
      return QCoreApplication::translate("RecordFormCommands", "Delete %1 and its contact?").arg(name);
    return QCoreApplication::translate("RecordFormCommands", "Delete %1 and its %n contacts?", nullptr, n)
        .arg(name);
  });

  nameControls(window);
}
