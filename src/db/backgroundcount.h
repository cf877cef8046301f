#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

namespace db {

class Connection;

// Counts the rows of a query on an attachment and a thread of its own, so
// that a count over a large table never holds up the window nor the
// datasets' own attachment; the attachment is kept from one count to the
// next. A newer count cancels the older one at the
// server; only the newest count's answer is delivered.
class BackgroundCount : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundCount(QObject* parent = nullptr);
  // Cancels a running count and waits for its thread.
  ~BackgroundCount() override;

  // Counts SELECT COUNT(*) FROM (`sql`) with `params`, attached with the
  // parameters of `like`.
  void start(const Connection& like, const QString& sql, const QVariantList& params);
  void cancel();
  bool running() const;

 signals:
  void counted(qint64 rows);
  // The count failed for another reason than being cancelled.
  void failed(const QString& message);

 private:
  struct Job;
  struct CountConnection;
  void reap();
  // Ends every count and closes the kept attachment.
  void release();

  std::vector<std::shared_ptr<Job>> m_jobs;
  quint64 m_generation = 0;
  std::shared_ptr<CountConnection> m_connection;
  QPointer<const Connection> m_like;
};

}  // namespace db
