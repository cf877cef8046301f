/*
 * Adds the record form and the commands around it to an existing window, reached through
 * FeatureHost. A double-click, plain Enter on the address grid and two menu entries end in
 * openForm, which settles the address dataset, reloads the contact kinds and shows a RecordForm.
 * Save and refresh pick their dataset from where the focus is, and the delete question is built
 * from the current address and its contact count. The commands share one ContactKinds object and
 * the host's data module, which must exist before installRecordFormCommands runs. A second call on
 * the same window would add the menu entries again.
 */
#include "app/recordformcommands.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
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
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"
#include "app/recordform.h"

namespace {

// Does nothing while the address dataset is closed. A new address needs no current row, so the
// form also opens over an empty table, while editing stops when CurrentRow() is negative.
void openForm(FeatureHost& host, widgets::ContactKinds* kinds, bool newAddress) {
  TQuorinBRDataModule& data = *host.dataModule();
  if (!data.ZQuery1->Active()) return;
  // What the grids hold unposted is settled first, as moving to another row would.
  data.ZQuery1->CheckBrowseMode();
  if (!newAddress && data.ZQuery1->CurrentRow() < 0) return;
  // The form is handed this same object, so it starts with kinds just read again.
  kinds->reload();
  auto* form = new RecordForm(data.DataSource1, data.DataSource2, kinds, newAddress, host.widget());
  // open() returns at once and the form stays up window-modal, so it lives on the heap and frees
  // itself when closed.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->open();
}

// Enter on an address opens the form, unless a cell is being edited, where
// it still confirms the cell.
class EnterOpensForm : public QObject {
 public:
  // The grid is the parent, so the filter and the callback it holds go away together with the grid
  // they watch.
  EnterOpensForm(widgets::DBGrid* grid, std::function<void()> open)
      : QObject(grid), m_grid(grid), m_open(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A cell's editor passes Enter on to the grid once it has taken it.
    if (watched == m_grid && event->type() == QEvent::KeyPress && QApplication::focusWidget() == m_grid) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Number-pad Enter arrives with KeypadModifier, so that bit is masked out before the test
      // for no modifiers. Ctrl+Enter still has a modifier left and passes through, which leaves it
      // to the menu shortcut.
      const auto mods = key->modifiers() & ~Qt::KeypadModifier;
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        m_open();
        // Returning true stops the event here; otherwise the grid would handle the same Enter as
        // well.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  widgets::DBGrid* m_grid;
  std::function<void()> m_open;
};

// Joins the name parts that are not blank: "Ann", "" and "  van  Lee " give "Ann van Lee", since
// simplified() trims and collapses spaces. Without a name the company is used. The result is empty
// when that is blank too, and the delete question then puts in its own wording.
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

// Gives the controls names a screen reader can announce. The heading and the navigator buttons
// take theirs from the text and tooltips they have at this moment, so those must be set before the
// call, and a later change does not carry over.
void nameControls(FeatureHost& host) {
  host.addressGrid()->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Addresses"));
  host.contactGrid()->setAccessibleName(QCoreApplication::translate("RecordFormCommands", "Contacts"));
  host.addressNavigator()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Address navigator"));
  host.contactNavigator()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Contact navigator"));
  host.overviewText()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Connection parameters"));
  host.overviewHeading()->setAccessibleName(host.overviewHeading()->text().trimmed());
  host.gridPanel()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Addresses and contacts"));
  host.overviewPanel()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Connection overview"));
  host.commandPanel()->setAccessibleName(
      QCoreApplication::translate("RecordFormCommands", "Database commands"));
  for (widgets::DBNavigator* bar : {host.addressNavigator(), host.contactNavigator()}) {
    const QString of = bar == host.addressNavigator()
                           ? QCoreApplication::translate("RecordFormCommands", "address")
                           : QCoreApplication::translate("RecordFormCommands", "contact");
    for (int i = 0; i < widgets::DBNavigator::ButtonCount; ++i) {
      QToolButton* b = bar->button(static_cast<widgets::DBNavigator::NavigateBtn>(i));
      // Both bars have the same buttons, so the suffix tells them apart: a tooltip "Delete"
      // becomes "Delete (address)" or "Delete (contact)". The two-argument arg() fills both places
      // in one pass, so a percent sign in the tooltip is not taken for a placeholder.
      b->setAccessibleName(QStringLiteral("%1 (%2)").arg(b->toolTip(), of));
    }
  }
}

}  // namespace

void installRecordFormCommands(FeatureHost& host) {
  TQuorinBRDataModule& data = *host.dataModule();

  // The contact dataset's stored fields leave the kind out; a hidden field
  // lets the form and the grid set it without changing what the dataset exposes.
  db::FieldDef kindDef;
  kindDef.name = QStringLiteral("ZQuery2CONTACTPOSSIBILITYID");
  kindDef.fieldName = QString::fromLatin1(widgets::kContactKindField);
  kindDef.kind = db::FieldKind::LargeInt;
  data.ZQuery2->addHiddenField(kindDef);

  // One object serves the kind column, Ctrl+click, the open-contact command and the form. The
  // lambdas below keep it as a plain pointer, so it has to live as long as the window.
  auto* kinds = new widgets::ContactKinds(data.ZConnectionMain, host.widget());
  kinds->setObjectName(QStringLiteral("ContactKinds"));

  auto* addressColumns = new widgets::ColumnChooser(host.addressGrid(), QStringLiteral("DBGrid1"));
  addressColumns->setObjectName(QStringLiteral("DBGrid1Columns"));
  auto* contactColumns = new widgets::ColumnChooser(host.contactGrid(), QStringLiteral("DBGrid2"),
                                                    {QString::fromLatin1(widgets::kContactKindField)});
  contactColumns->setObjectName(QStringLiteral("DBGrid2Columns"));
  addressColumns->setFieldCaption([](const QString& field) { return data::ColumnCaption(u"ADRESS", field); });
  contactColumns->setFieldCaption(
      [](const QString& field) { return data::ColumnCaption(u"CONTACT", field); });
  widgets::attachContactKindColumn(*host.contactGrid(), kinds);
  RecordForm::enableCtrlClickOpen(*host.contactGrid(), kinds);

  FeatureHost* h = &host;
  QWidget* window = host.widget();
  // The call goes through RunGuarded because posting to the database can fail with an exception,
  // which must not leave a slot or an event filter through Qt's event loop. The host is kept by
  // pointer, so it must outlive the window's use of these commands.
  auto open = [h, window, kinds](bool newAddress) {
    widgets::RunGuarded(window, [&] { openForm(*h, kinds, newAddress); });
  };

  // A double-click opens the form; F2 and typing still edit the cell.
  widgets::DBGrid* addresses = host.addressGrid();
  addresses->setEditTriggers(addresses->editTriggers() & ~QAbstractItemView::DoubleClicked);
  QObject::connect(addresses, &QAbstractItemView::doubleClicked, window, [open] { open(false); });
  addresses->installEventFilter(new EnterOpensForm(addresses, [open] { open(false); }));

  QMenu* edit = host.editMenu();
  QAction* editAddress =
      edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Edit address..."), window,
                      [open] { open(false); });
  editAddress->setObjectName(QStringLiteral("EditAddressAction"));
  // The main Enter key and the number-pad one are different keys to Qt, so both are listed.
  editAddress->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  QAction* newAddress = edit->addAction(QCoreApplication::translate("RecordFormCommands", "&New address..."),
                                        window, [open] { open(true); });
  newAddress->setObjectName(QStringLiteral("NewAddressAction"));
  newAddress->setShortcut(QKeySequence::New);
  QAction* openContact = edit->addAction(
      QCoreApplication::translate("RecordFormCommands", "&Open contact"), window, [h, window, kinds] {
        // A false result is reported for five seconds in the status bar, or not at all when the
        // window has none.
        widgets::RunGuarded(window, [&] {
          if (!RecordForm::openCurrentContact(*h->dataModule()->ZQuery2, *kinds) && h->statusBar())
            h->statusBar()->showMessage(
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
  auto focused = [h]() -> db::Query* {
    QWidget* f = QApplication::focusWidget();
    // While a cell is edited the focus is on the editor inside the grid, hence the isAncestorOf
    // test. With the focus elsewhere, or nowhere, the address dataset is the default.
    const bool contacts = f && (f == h->contactGrid() || h->contactGrid()->isAncestorOf(f));
    return contacts ? h->dataModule()->ZQuery2 : h->dataModule()->ZQuery1;
  };
  edit->addSeparator();
  QAction* post = edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Save record"), window,
                                  [window, focused] {
                                    widgets::RunGuarded(window, [&] {
                                      db::Query* q = focused();
                                      if (q->Active()) q->Post();
                                    });
                                  });
  post->setObjectName(QStringLiteral("PostRecordAction"));
  post->setShortcut(QKeySequence::Save);
  QAction* refresh = edit->addAction(QCoreApplication::translate("RecordFormCommands", "&Refresh"), window,
                                     [window, focused] {
                                       widgets::RunGuarded(window, [&] {
                                         db::Query* q = focused();
                                         // Limited to the browse state, so a row being edited or
                                         // inserted keeps its unposted input.
                                         if (q->Active() && q->State() == db::DataSetState::dsBrowse)
                                           q->Refresh();
                                       });
                                     });
  refresh->setObjectName(QStringLiteral("RefreshAction"));
  refresh->setShortcut(QKeySequence::Refresh);

  // The column menus of the titles, reachable from the keyboard as well.
  QMenu* view = host.viewMenu();
  for (auto [chooser, title] :
       {std::pair{addressColumns, QCoreApplication::translate("RecordFormCommands", "&Address columns")},
        std::pair{contactColumns, QCoreApplication::translate("RecordFormCommands", "&Contact columns")}}) {
    QMenu* sub = view->addMenu(title);
    // Filled again whenever the submenu is about to show, so it reflects the columns as they are
    // then.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, chooser] {
      sub->clear();
      QMenu* built = chooser->createMenu(sub);
      // addActions() does not take ownership, so the built menu has to stay alive while its
      // actions are shown here.
      sub->addActions(built->actions());
    });
  }

  // Runs when a delete is asked for, so the name and the contact count are read as they are then.
  // An empty string hands over to the general question.
  widgets::setDeleteQuestion(data.ZQuery1, [](db::Query& q) -> QString {
    const TQuorinBRDataModule& d = *QuorinBRDataModule;
    // A row never posted is only discarded; the general question fits it.
    if (!d.ZQuery2 || q.State() == db::DataSetState::dsInsert || q.CurrentRow() < 0) return {};
    QString name = addressName(d);
    if (name.isEmpty()) name = QCoreApplication::translate("RecordFormCommands", "this address");
    // A closed contact dataset counts as no contacts, which leaves them out of the question.
    const int n = d.ZQuery2->Active() ? d.ZQuery2->RecordCount() : 0;
    if (n == 0) return QCoreApplication::translate("RecordFormCommands", "Delete %1?").arg(name);
    // Worded apart, so the English text reads right without a translation.
    if (n == 1)
      return QCoreApplication::translate("RecordFormCommands", "Delete %1 and its contact?").arg(name);
    // translate() puts the number in for %n first, then arg() puts the name in for %1: with n = 3
    // the text becomes "Delete Ann Lee and its 3 contacts?".
    return QCoreApplication::translate("RecordFormCommands", "Delete %1 and its %n contacts?", nullptr, n)
        .arg(name);
  });

  nameControls(host);
}
