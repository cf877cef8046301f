#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

class QToolButton;

// datasource.h needs Query complete where its DataSet() is used.
#include "db/query.h"

namespace db {
class Query;
}  // namespace db

namespace widgets {

// The navigator bar of a data source: ten buttons in one row over the full
// width, enabled as the dataset's state and position allow. They never take
// the focus, so an open cell editor in a grid keeps it.
class DBNavigator : public QWidget {
  Q_OBJECT
  // The name of the data source in the window's design, resolved by the window.
  Q_PROPERTY(QString dataSourceName READ dataSourceName WRITE setDataSourceName)

 public:
  enum NavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
  };
  Q_ENUM(NavigateBtn)
  static constexpr int ButtonCount = 10;

  explicit DBNavigator(QWidget* parent = nullptr);

  void setDataSource(db::DataSource* source);
  db::DataSource* dataSource() const { return m_source; }
  db::Query* dataSet() const;

  QString dataSourceName() const { return m_dataSourceName; }
  void setDataSourceName(const QString& name) { m_dataSourceName = name; }

  QToolButton* button(NavigateBtn which) const { return m_buttons[which]; }

  // What a click on the button does; throws what the dataset throws.
  void BtnClick(NavigateBtn which);

 private:
  void updateButtons();
  void scheduleUpdate();

  QPointer<db::DataSource> m_source;
  QString m_dataSourceName;
  std::array<QToolButton*, ButtonCount> m_buttons{};
  bool m_updateScheduled = false;
};

}  // namespace widgets
