#include "app/windowlayoutcommands.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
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
#include "app/quorinbaremainunit.h"

using namespace Qt::StringLiterals;

namespace {

const QString kGeometryKey = u"Window/Geometry"_s;
const QString kLargeListsKey = u"Window/LargeLists"_s;
const QString kSplitterKey = u"Window/ListsSplitter"_s;

QBoxLayout* panelLayout(const TBVFormMain& window) {
  return qobject_cast<QBoxLayout*>(window.Panel1->layout());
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

WindowLayoutCommands::WindowLayoutCommands(TBVFormMain& window) : QObject(&window), m_window(window) {
  setObjectName(u"WindowLayoutCommands"_s);
  m_design = {window.Panel1->maximumHeight(), window.DBNavigator3->maximumHeight(),
              window.DBGrid1->maximumHeight()};

  m_largeLists = window.viewMenu()->addAction(tr("&Large Lists"));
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
  const QList<QAction*> help = window.helpMenu()->actions();
  window.helpMenu()->insertAction(help.value(0), details);

  // The designed place on the first start, the user's own afterwards.
  QSettings settings;
  const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) window.restoreGeometry(geometry);
  if (settings.value(kLargeListsKey, false).toBool()) m_largeLists->setChecked(true);
  window.installEventFilter(this);
}

bool WindowLayoutCommands::largeLists() const { return m_splitter != nullptr; }

void WindowLayoutCommands::setLargeLists(bool on) {
  if (on == largeLists()) return;
  QBoxLayout* layout = panelLayout(m_window);
  if (!layout) return;
  QSpacerItem* spacer = panelSpacer(layout);
  widgets::DBGrid* grids[] = {m_window.DBGrid1, m_window.DBGrid2};

  if (on) {
    m_splitter = new QSplitter(Qt::Vertical, m_window.Panel1);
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
      if (w == m_window.DBGrid1) break;
    }
    for (QWidget* w : std::as_const(upper)) m_top->layout()->addWidget(w);
    m_bottom->layout()->addWidget(m_window.DBNavigator2);
    m_bottom->layout()->addWidget(m_window.DBGrid2);
    m_splitter->addWidget(m_top);
    m_splitter->addWidget(m_bottom);
    layout->insertWidget(0, m_splitter, 1);
    if (spacer) spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    for (widgets::DBGrid* grid : grids) {
      // Still room for a few rows, so neither grid can be pressed away.
      grid->setMinimumHeight(m_design.grid);
      grid->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    m_window.Panel1->setMinimumHeight(m_design.panel);
    m_window.Panel1->setMaximumHeight(QWIDGETSIZE_MAX);
    m_window.Panel2->hide();
    const QByteArray state = QSettings().value(kSplitterKey).toByteArray();
    // An address has a few contacts: the addresses get the larger part.
    if (state.isEmpty() || !m_splitter->restoreState(state)) m_splitter->setSizes({2000, 1000});
  } else {
    QSettings().setValue(kSplitterKey, m_splitter->saveState());
    // Asked before the move: a widget that changes parents is shown again
    // only later, from the event loop.
    const auto* bar = m_window.Panel1->findChild<widgets::FindBar*>();
    const int extra = bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
    int at = 0;
    for (QWidget* box : {m_top, m_bottom}) {
      while (QLayoutItem* item = box->layout()->itemAt(0)) {
        QWidget* w = item->widget();
        box->layout()->removeItem(item);
        delete item;
        if (w) layout->insertWidget(at++, w);
      }
    }
    layout->removeWidget(m_splitter);
    delete m_splitter;
    m_splitter = nullptr;
    m_top = m_bottom = nullptr;
    if (spacer) spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    for (widgets::DBGrid* grid : grids) grid->setFixedHeight(m_design.grid);
    // The find bar, while shown, adds its height to the designed panel.
    m_window.Panel1->setFixedHeight(m_design.panel + extra);
    m_window.Panel2->show();
  }
  layout->invalidate();
}

void WindowLayoutCommands::showConnectionDetails() {
  QDialog dialog(&m_window);
  dialog.setObjectName(u"ConnectionDetailsDialog"_s);
  dialog.setWindowTitle(tr("Connection Details"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* heading = new QLabel(m_window.LabelZConnInfo->text().trimmed(), &dialog);
  heading->setFont(m_window.LabelZConnInfo->font());
  auto* text = new QPlainTextEdit(m_window.Memo1->toPlainText(), &dialog);
  text->setObjectName(u"ConnectionDetailsText"_s);
  text->setReadOnly(true);
  text->setFont(m_window.Memo1->font());
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Wide enough for the overview's ruler lines, tall enough for its lines.
  const QFontMetrics metrics(text->font());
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
  if (watched == &m_window && event->type() == QEvent::Close) saveState();
  return QObject::eventFilter(watched, event);
}

void WindowLayoutCommands::saveState() const {
  QSettings settings;
  settings.setValue(kGeometryKey, m_window.saveGeometry());
  settings.setValue(kLargeListsKey, largeLists());
  if (m_splitter) settings.setValue(kSplitterKey, m_splitter->saveState());
}

void installWindowLayoutCommands(TBVFormMain& window) { new WindowLayoutCommands(window); }
