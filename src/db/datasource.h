#pragma once

#include <QObject>
#include <QPointer>

namespace db {

class Query;

// What data-aware widgets bind to: it names a dataset and passes on its
// notices, so a widget can be pointed at another dataset without rewiring.
class DataSource : public QObject {
  Q_OBJECT

 public:
  explicit DataSource(QObject* parent = nullptr);

  Query* DataSet() const;
  void setDataSet(Query* dataSet);

 signals:
  void dataSetChanged();
  void rowsFetched(int first, int count);
  void recordChanged(int row);
  void stateChanged();
  void currentChanged(int row);
  // The data source now names another dataset.
  void dataSetReplaced();

 private:
  QPointer<Query> m_dataSet;
};

}  // namespace db
