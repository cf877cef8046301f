/*
 * Switches the grids' panel between its designed fixed heights and a splitter by moving the same
 * widgets from one layout to the other and back. The menu action drives setLargeLists() and stores
 * the choice; m_splitter exists just while large lists are on, so it also serves as the mode's
 * flag. The constructor notes the designed heights before it applies the stored choice, and an
 * event filter on the window saves geometry, mode and splitter place when a close is requested.
 */
#include "app/windowlayoutcommands.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpacerItem>
#include <QSplitter>

#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/findbar.h"
#include "app/featurehost.h"

using namespace Qt::StringLiterals;

namespace {

const QString kGeometryKey = u"Window/Geometry"_s;
const QString kLargeListsKey = u"Window/LargeLists"_s;
const QString kSplitterKey = u"Window/ListsSplitter"_s;

QBoxLayout* panelLayout(const FeatureHost& host) {
  return qobject_cast<QBoxLayout*>(host.gridPanel()->layout());
}

// The designed layout ends the grids' panel with a spacer that takes what the
// fixed controls leave; with large lists the splitter takes it instead.
QSpacerItem* panelSpacer(QBoxLayout* layout) {
  for (int i = layout->count() - 1; i >= 0; --i) {
    if (QSpacerItem* spacer = layout->itemAt(i)->spacerItem()) return spacer;
  }
  return nullptr;
}

QWidget* stackedBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return box;
}

}  // namespace

WindowLayoutCommands::WindowLayoutCommands(FeatureHost& host)
    : QObject(host.widget()), m_host(host), m_window(host.widget()) {
  setObjectName(u"WindowLayoutCommands"_s);
  // Read before the stored choice is applied below, because setLargeLists() lifts these maximums;
  // the panel's and the grid's are what it later puts back.
  m_design = {host.gridPanel()->maximumHeight(), host.addressNavigator()->maximumHeight(),
              host.addressGrid()->maximumHeight()};

  m_largeLists = host.viewMenu()->addAction(tr("&Large Lists"));
  m_largeLists->setObjectName(u"LargeListsAction"_s);
  m_largeLists->setCheckable(true);
  m_largeLists->setToolTip(
      tr("Lets the two grids share the window's height; the connection overview moves to "
         "Help → Connection Details"));
  connect(m_largeLists, &QAction::toggled, this, [this](bool on) {
    setLargeLists(on);
    QSettings().setValue(kLargeListsKey, on);
  });

  QAction* details = new QAction(tr("&Connection Details…"), this);
  details->setObjectName(u"ConnectionDetailsAction"_s);
  connect(details, &QAction::triggered, this, &WindowLayoutCommands::showConnectionDetails);
  // Above "About", where the help menu's own entries begin.
  const QList<QAction*> help = host.helpMenu()->actions();
  // With an empty help menu value(0) is null, and insertAction() then appends the entry.
  host.helpMenu()->insertAction(help.value(0), details);

  // The designed place on the first start, the user's own afterwards.
  QSettings settings;
  const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) m_window->restoreGeometry(geometry);
  // Goes through the toggled connection above, so that has to be made first. An unchecked action
  // stays as it is and emits nothing, which leaves the designed layout alone.
  if (settings.value(kLargeListsKey, false).toBool()) m_largeLists->setChecked(true);
  m_window->installEventFilter(this);
}

bool WindowLayoutCommands::largeLists() const { return m_splitter != nullptr; }

void WindowLayoutCommands::setLargeLists(bool on) {
  if (on == largeLists()) return;
  QBoxLayout* layout = panelLayout(m_host);
  // Without a box layout nothing is moved, and largeLists() keeps its answer.
  if (!layout) return;
  QSpacerItem* spacer = panelSpacer(layout);
  widgets::DBGrid* grids[] = {m_host.addressGrid(), m_host.contactGrid()};
  QFrame* panel = m_host.gridPanel();

  if (on) {
    m_splitter = new QSplitter(Qt::Vertical, panel);
    m_splitter->setObjectName(u"ListsSplitter"_s);
    m_splitter->setChildrenCollapsible(false);
    m_top = stackedBox(m_splitter);
    m_bottom = stackedBox(m_splitter);
    // Everything above the address grid goes with it (its bar, and the find
    // bar while it is there), in the same order.
    QList<QWidget*> upper;
    for (int i = 0; i < layout->count(); ++i) {
      QWidget* w = layout->itemAt(i)->widget();
      if (!w || w == m_splitter) continue;
      upper.append(w);
      if (w == m_host.addressGrid()) break;
    }
    // Adding a widget to the box takes it out of the panel's layout and shifts the indexes there,
    // which is why the widgets were gathered first.
    for (QWidget* w : std::as_const(upper)) m_top->layout()->addWidget(w);
    m_bottom->layout()->addWidget(m_host.contactNavigator());
    m_bottom->layout()->addWidget(m_host.contactGrid());
    m_splitter->addWidget(m_top);
    m_splitter->addWidget(m_bottom);
    layout->insertWidget(0, m_splitter, 1);
    // The spacer gives up its claim to height, so the splitter, added with stretch 1, gets the
    // room.
    if (spacer) spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    for (widgets::DBGrid* grid : grids) {
      // Still room for a few rows, so neither grid can be pressed away.
      grid->setMinimumHeight(m_design.grid);
      grid->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    panel->setMinimumHeight(m_design.panel);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    m_host.overviewPanel()->hide();
    const QByteArray state = QSettings().value(kSplitterKey).toByteArray();
    // An address has a few contacts: the addresses get the larger part.
    if (state.isEmpty() || !m_splitter->restoreState(state)) m_splitter->setSizes({2000, 1000});
  } else {
    // Saved while both boxes are still in the splitter, so that switching large lists on again
    // finds the same division.
    QSettings().setValue(kSplitterKey, m_splitter->saveState());
    // Asked before the move: a widget that changes parents is shown again
    // only later, from the event loop.
    const auto* bar = panel->findChild<widgets::FindBar*>();
    const int extra = bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
    int at = 0;
    // Empties the upper box, then the lower one, always from the front. `at` runs on across both,
    // so three widgets from the upper box take places 0 to 2 and the contact navigator and grid 3
    // and 4, ahead of the splitter and the spacer.
    for (QWidget* box : {m_top, m_bottom}) {
      while (QLayoutItem* item = box->layout()->itemAt(0)) {
        QWidget* w = item->widget();
        box->layout()->removeItem(item);
        // removeItem() hands the layout item over to the caller; deleting it leaves its widget
        // alive.
        delete item;
        if (w) layout->insertWidget(at++, w);
      }
    }
    layout->removeWidget(m_splitter);
    // Deletes the two boxes as its children. The grids and bars must have gone back to the panel
    // by now, or they would be deleted too.
    delete m_splitter;
    m_splitter = nullptr;
    m_top = m_bottom = nullptr;
    if (spacer) spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    for (widgets::DBGrid* grid : grids) grid->setFixedHeight(m_design.grid);
    // The find bar, while shown, adds its height to the designed panel.
    panel->setFixedHeight(m_design.panel + extra);
    m_host.overviewPanel()->show();
  }
  // A spacer's changeSize() takes effect only once its layout is invalidated.
  layout->invalidate();
}

void WindowLayoutCommands::showConnectionDetails() {
  QDialog dialog(m_window);
  dialog.setObjectName(u"ConnectionDetailsDialog"_s);
  dialog.setWindowTitle(tr("Connection Details"));
  auto* layout = new QVBoxLayout(&dialog);
  // Heading and text are copied when the dialog opens; this works while the overview panel is
  // hidden.
  auto* heading = new QLabel(m_host.overviewHeading()->text().trimmed(), &dialog);
  heading->setFont(m_host.overviewHeading()->font());
  auto* text = new QPlainTextEdit(m_host.overviewText()->toPlainText(), &dialog);
  text->setObjectName(u"ConnectionDetailsText"_s);
  text->setReadOnly(true);
  text->setFont(m_host.overviewText()->font());
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Wide enough for the overview's ruler lines, tall enough for its lines.
  const QFontMetrics metrics(text->font());
  // Two spare lines: a text of 10 paragraphs gets the height of 12. A wrapped paragraph counts
  // once, and the rest is reached by scrolling.
  const int lines = text->document()->blockCount() + 2;
  text->setMinimumSize(metrics.horizontalAdvance(QString(75, u'-')) + 2 * text->frameWidth() + 8,
                       metrics.lineSpacing() * lines + 2 * text->frameWidth() + 8);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(heading);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog.exec();
}

bool WindowLayoutCommands::eventFilter(QObject* watched, QEvent* event) {
  // Saves before the window itself handles the close, so even a close it then refuses has been
  // saved. The event is passed on, not consumed.
  if (watched == m_window && event->type() == QEvent::Close) saveState();
  return QObject::eventFilter(watched, event);
}

void WindowLayoutCommands::saveState() const {
  QSettings settings;
  settings.setValue(kGeometryKey, m_window->saveGeometry());
  settings.setValue(kLargeListsKey, largeLists());
  // Without a splitter the place stored earlier stays untouched.
  if (m_splitter) settings.setValue(kSplitterKey, m_splitter->saveState());
}

// The window owns the object as its parent and deletes it.
void installWindowLayoutCommands(FeatureHost& host) { new WindowLayoutCommands(host); }
