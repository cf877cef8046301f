#include "datasource.h"

#include "query.h"

namespace db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

Query* DataSource::DataSet() const { return m_dataSet; }

void DataSource::setDataSet(Query* dataSet) {
  if (m_dataSet == dataSet) return;
  if (m_dataSet) disconnect(m_dataSet, nullptr, this, nullptr);
  m_dataSet = dataSet;
  if (dataSet) {
    connect(dataSet, &Query::dataSetChanged, this, &DataSource::dataSetChanged);
    connect(dataSet, &Query::rowsFetched, this, &DataSource::rowsFetched);
    connect(dataSet, &Query::recordChanged, this, &DataSource::recordChanged);
    connect(dataSet, &Query::stateChanged, this, &DataSource::stateChanged);
    connect(dataSet, &Query::currentChanged, this, &DataSource::currentChanged);
  }
  emit dataSetReplaced();
}

}  // namespace db
