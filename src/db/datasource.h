#pragma once

#include <QList>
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
  ~DataSource() override;

  Query* DataSet() const;
  void setDataSet(Query* dataSet);
  // The datasets whose MasterSource this is.
  QList<Query*> Details() const;

 signals:
  void dataSetChanged();
  void rowsAboutToBeInserted(int first, int last);
  void rowsInserted(int first, int last);
  void rowsAboutToBeRemoved(int first, int last);
  void rowsRemoved(int first, int last);
  void rowsFetched(int first, int count);
  void recordChanged(int row);
  void stateChanged();
  void currentChanged(int row);
  // The data source now names another dataset.
  void dataSetReplaced();

 private:
  friend class Query;
  void addDetail(Query* detail);
  void removeDetail(Query* detail);

  QPointer<Query> m_dataSet;
  QList<QPointer<Query>> m_details;
};

}  // namespace db
