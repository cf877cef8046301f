/*
 * Turns typing, mode changes and Enter into search requests, skipping one that equals the last. A
 * keystroke restarts a single-shot timer whose timeout calls requestNow; a mode change or Enter
 * gets there without the wait. requestNow compares field and mode with m_requested and
 * m_requestedContains, which hold what was last asked for, and close() empties the remembered text
 * along with the field.
 */
#include "widgets/findbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace widgets {

FindBar::FindBar(QWidget* parent)
    : QWidget(parent),
      m_field(new QLineEdit(this)),
      m_mode(new QComboBox(this)),
      m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)),
      m_state(new QLabel(this)),
      m_close(new QToolButton(this)) {
  setObjectName(QStringLiteral("FindBar"));
  m_field->setObjectName(QStringLiteral("FindField"));
  m_mode->setObjectName(QStringLiteral("FindMode"));
  m_close->setObjectName(QStringLiteral("FindClose"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(tr("Find:"), this);
  label->setBuddy(m_field);
  m_field->setPlaceholderText(tr("Name, company, city, postcode, e-mail or phone"));
  m_field->setClearButtonEnabled(true);
  m_mode->addItem(tr("Starts with"));
  m_mode->addItem(tr("Contains"));
  m_mode->setToolTip(
      tr("Starts with: fast on any number of addresses. Contains: also finds text inside words."));
  m_previous->setArrowType(Qt::UpArrow);
  m_previous->setToolTip(tr("Previous match (Shift+F3)"));
  m_next->setArrowType(Qt::DownArrow);
  m_next->setToolTip(tr("Next match (F3)"));
  m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  m_close->setAutoRaise(true);
  m_close->setToolTip(tr("Close the find bar and show every address (Escape)"));
  layout->addWidget(label);
  layout->addWidget(m_field, 1);
  layout->addWidget(m_mode);
  layout->addWidget(m_previous);
  layout->addWidget(m_next);
  layout->addWidget(m_state);
  layout->addWidget(m_close);

  m_typing.setSingleShot(true);
  m_typing.setInterval(TypingDelayMs);
  // start() restarts a running timer: with a 200 ms pause, keys at 0, 100 and 250 ms give one
  // search at 450 ms.
  connect(m_field, &QLineEdit::textChanged, this, [this] { m_typing.start(); });
  connect(&m_typing, &QTimer::timeout, this, &FindBar::requestNow);
  connect(m_mode, &QComboBox::currentIndexChanged, this, &FindBar::requestNow);
  connect(m_next, &QToolButton::clicked, this, &FindBar::findNextRequested);
  connect(m_previous, &QToolButton::clicked, this, &FindBar::findPreviousRequested);
  connect(m_close, &QToolButton::clicked, this, &FindBar::close);
  connect(m_field, &QLineEdit::returnPressed, this, [this] {
    // Enter searches at once, or goes on to the next match.
    if (m_typing.isActive() || text() != m_requested) {
      // A letter typed and removed within the pause leaves the timer running over an unchanged
      // text; Enter then merely stops the timer, and the next Enter moves to the next match.
      requestNow();
    } else {
      emit findNextRequested();
    }
  });
  hide();
}

QString FindBar::text() const { return m_field->text(); }

// Index 1 is "Contains" by the order of the addItem calls in the constructor.
bool FindBar::containsMode() const { return m_mode->currentIndex() == 1; }

void FindBar::setContainsMode(bool contains) { m_mode->setCurrentIndex(contains ? 1 : 0); }

void FindBar::open() {
  show();
  m_field->setFocus(Qt::ShortcutFocusReason);
  m_field->selectAll();
}

void FindBar::close() {
  // A pending timeout must not start a search after the bar has closed.
  m_typing.stop();
  hide();
  // Read before m_requested is cleared below; without a search in effect, listeners are spared a
  // needless request for all rows.
  const bool wasFiltering = !m_requested.isEmpty();
  // Blocked so that clearing the field does not restart the timer through textChanged.
  m_field->blockSignals(true);
  m_field->clear();
  m_field->blockSignals(false);
  m_requested.clear();
  if (wasFiltering) emit searchRequested(QString(), containsMode());
  emit closed();
}

void FindBar::setSearching(bool searching) { m_state->setText(searching ? tr("Searching…") : QString()); }

void FindBar::requestNow() {
  m_typing.stop();
  // Both parts must match, so switching the mode sends a request even with an empty field.
  if (text() == m_requested && containsMode() == m_requestedContains) return;
  m_requested = text();
  m_requestedContains = containsMode();
  emit searchRequested(m_requested, m_requestedContains);
}

// Key presses the focused child ignores propagate to the bar, which is how Escape typed in the
// field arrives here.
void FindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace widgets
