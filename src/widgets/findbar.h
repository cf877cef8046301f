#pragma once

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace widgets {

// A bar with one search field that asks for a search shortly after the last
// keystroke, a choice between "starts with" and "contains", buttons for the
// next and previous match, and a close button. Escape in the bar closes it.
class FindBar : public QWidget {
  Q_OBJECT

 public:
  // The pause after the last keystroke before the search starts.
  static constexpr int TypingDelayMs = 200;

  explicit FindBar(QWidget* parent = nullptr);

  QString text() const;
  bool containsMode() const;
  void setContainsMode(bool contains);
  QLineEdit* field() const { return m_field; }

  // Shows the bar and puts the focus into its field, text selected.
  void open();
  // Hides the bar and clears the search, so every row shows again.
  void close();
  // Says that a search is running, or no longer.
  void setSearching(bool searching);

 signals:
  // The text or the mode changed; an empty text asks for every row.
  void searchRequested(const QString& text, bool contains);
  void findNextRequested();
  void findPreviousRequested();
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void requestNow();

  QLineEdit* m_field;
  QComboBox* m_mode;
  QToolButton* m_previous;
  QToolButton* m_next;
  QLabel* m_state;
  QToolButton* m_close;
  QTimer m_typing;
  QString m_requested;
  bool m_requestedContains = false;
};

}  // namespace widgets
