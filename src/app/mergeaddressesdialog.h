#pragma once

#include <QDialog>
#include <QList>
#include <array>

#include "data/addressmerge.h"
#include "data/duplicatefinder.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QRadioButton;

namespace db {
class Connection;
}

// Two addresses side by side: the user picks which one stays and, for each
// field, whose value it keeps. Merging keeps every contact of both (each
// value once) and deletes the other address, all in one transaction, and only
// while both are still as they were listed.
class MergeAddressesDialog : public QDialog {
  Q_OBJECT

 public:
  // `left` and `right` as they were listed, with their record versions; what
  // the view shows is read now.
  MergeAddressesDialog(db::Connection& connection, const data::DuplicateAddress& left,
                       const data::DuplicateAddress& right, QWidget* parent = nullptr);

  enum Side { Left = 0, Right = 1 };
  QRadioButton* keepButton(Side side) const { return m_keepButtons[side]; }
  // The choice of `side`'s value for the column at `index` of mergeColumns().
  QRadioButton* valueButton(int index, Side side) const { return m_valueButtons[index][side]; }
  QListWidget* contactList(Side side) const { return m_contacts[side]; }

  qint64 keptId() const;
  qint64 droppedId() const;
  // The values the kept address gets, in the order of mergeColumns().
  QVariantList chosenValues() const;
  const data::MergeResult& result() const { return m_result; }

  // Merges as chosen; on success the dialog is accepted. A conflict or
  // another database error is shown, nothing changes, and the dialog is
  // rejected with failure() telling why.
  void accept() override;
  QString failure() const { return m_failure; }

 private:
  void chooseDefaults();

  db::Connection& m_connection;
  data::DuplicateAddress m_listed[2];
  data::MergeAddress m_current[2];
  QRadioButton* m_keepButtons[2] = {};
  QButtonGroup* m_keep = nullptr;
  QList<QButtonGroup*> m_valueGroups;
  QList<std::array<QRadioButton*, 2>> m_valueButtons;
  QListWidget* m_contacts[2] = {};
  data::MergeResult m_result;
  QString m_failure;
};
