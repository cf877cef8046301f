/*
 * Relays a dataset's signals as the source's own, so whoever listens to the source need not
 * reconnect when its dataset is exchanged. Registration with the dataset and the signal
 * connections are made and undone together.
 */
#include "db/datasource.h"

namespace db {

DataSource::~DataSource() {
  if (m_dataSet) m_dataSet->removeDataSource(this);
}

void DataSource::setDataSet(Query* dataSet) {
  // Setting the same dataset again emits nothing and cannot connect the signals twice.
  if (m_dataSet == dataSet) return;
  if (m_dataSet) {
    // Without this, the former dataset's signals would still be passed on.
    disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet->removeDataSource(this);
  }
  m_dataSet = dataSet;
  if (dataSet) {
    dataSet->addDataSource(this);
    connect(dataSet, &Query::dataSetChanged, this, &DataSource::dataSetChanged);
    connect(dataSet, &Query::rowsAboutToBeInserted, this, &DataSource::rowsAboutToBeInserted);
    connect(dataSet, &Query::rowsInserted, this, &DataSource::rowsInserted);
    connect(dataSet, &Query::rowsAboutToBeRemoved, this, &DataSource::rowsAboutToBeRemoved);
    connect(dataSet, &Query::rowsRemoved, this, &DataSource::rowsRemoved);
    connect(dataSet, &Query::rowsFetched, this, &DataSource::rowsFetched);
    connect(dataSet, &Query::recordChanged, this, &DataSource::recordChanged);
    connect(dataSet, &Query::stateChanged, this, &DataSource::stateChanged);
    connect(dataSet, &Query::currentChanged, this, &DataSource::currentChanged);
  }
  emit dataSetReplaced();
}

}  // namespace db
