#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "db/connection.h"

namespace db {

// Waits for events the database posts (POST_EVENT) on a connection's own
// attachment, so that hearing of other users' changes costs no attachment of
// its own. The client delivers on a thread of its own; what it delivers is
// handed to this object's thread, where `changed` is emitted and the wait is
// queued again. Posts made while nobody waited are not lost: the counts the
// client compares go on from the last delivery.
//
// It follows the connection: it starts waiting when the connection attaches
// and lets go of the wait when it detaches, which ends the wait on the
// server's side, so it never touches an attachment that is gone. A delivery
// of no counts means the attachment broke; waiting ends.
class EventListener : public QObject {
  Q_OBJECT

 public:
  // `names` are the events to wait for, each at most 255 bytes in UTF-8.
  EventListener(Connection* connection, const QStringList& names, QObject* parent = nullptr);
  ~EventListener() override;

  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;

  QStringList names() const { return m_names; }

  // A writer that posts each event twice, as `name` and as `name` followed by
  // an underscore and its attachment's number (CURRENT_CONNECTION), lets the
  // listener tell this attachment's own changes from everybody else's: with
  // this on, `changed` names only events some other attachment posted. Set
  // before the wait starts; it costs one question to the server then.
  void setSkipOwnPosts(bool skip) { m_skipOwn = skip; }
  bool skipOwnPosts() const { return m_skipOwn; }

  // Waits on the connection's attachment; nothing when not connected or
  // already waiting. Throws DatabaseError when the client refuses.
  void start();
  // Stops waiting on an attachment that stays: the server forgets the wait.
  // Quiet, since the attachment may be failing.
  void stop() noexcept;
  bool listening() const;

  // Deliveries since the listener was made, the first of each start
  // included, which only tells the counts to start from (for tests and
  // diagnostics).
  qint64 deliveries() const { return m_deliveries; }

 signals:
  // Some of `names` were posted since the waiting started, or since the last
  // delivery.
  void changed(const QStringList& names);

 private:
  struct Wait;
  class Delivery;
  // Queues the wait for the counts in m_block.
  void queue();
  void deliver(quint64 round, const QByteArray& block);
  // The names as the block carries them, our own copies included.
  QList<QByteArray> blockNames() const;

  QPointer<Connection> m_connection;
  QStringList m_names;
  bool m_skipOwn = false;
  qint64 m_ownAttachment = -1;
  // The event block as last delivered (or as first sent): names and counts.
  QByteArray m_block;
  // The first delivery of a wait told the counts to start from.
  bool m_primed = false;
  std::unique_ptr<Wait> m_wait;
  quint64 m_round = 0;
  qint64 m_deliveries = 0;
};

}  // namespace db
