#include "db/eventlistener.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>

#include "db/clientlibrary.h"
#include "db/databaseerror.h"

namespace db {

namespace {

constexpr unsigned char kBlockVersion = 1;  // EPB_version1
constexpr int kCountBytes = 4;

void appendCount(QByteArray& block, quint32 count) {
  for (int i = 0; i < kCountBytes; ++i) block.append(static_cast<char>((count >> (8 * i)) & 0xFF));
}

// The counts of a delivered block, in the order of `names`; empty when the
// block is not the one sent (the client fills in counts, nothing else).
QList<quint32> countsOf(const QByteArray& block, const QList<QByteArray>& names) {
  QList<quint32> counts;
  if (block.isEmpty() || static_cast<unsigned char>(block.at(0)) != kBlockVersion) return {};
  qsizetype at = 1;
  for (const QByteArray& name : names) {
    if (at >= block.size()) return {};
    const int length = static_cast<unsigned char>(block.at(at++));
    if (length != name.size() || at + length + kCountBytes > block.size()) return {};
    if (block.mid(at, length) != name) return {};
    at += length;
    quint32 count = 0;
    for (int i = 0; i < kCountBytes; ++i)
      count |= static_cast<quint32>(static_cast<unsigned char>(block.at(at + i))) << (8 * i);
    at += kCountBytes;
    counts.append(count);
  }
  return counts;
}

}  // namespace

// The client's end of one queued wait. It may be called on any thread, also
// after the wait was stopped (a delivery already on its way), so it reaches
// the listener only under its lock, and only until the listener lets go.
class EventListener::Delivery final : public Firebird::IEventCallbackImpl<Delivery, StatusWrapper> {
 public:
  Delivery(EventListener* listener, quint64 round) : m_listener(listener), m_round(round) {}

  void addRef() override { m_refs.fetch_add(1); }
  int release() override {
    if (m_refs.fetch_sub(1) == 1) {
      delete this;
      return 0;
    }
    return 1;
  }

  void eventCallbackFunction(unsigned length, const unsigned char* events) override {
    const QByteArray block = events && length > 0
                                 ? QByteArray(reinterpret_cast<const char*>(events), static_cast<qsizetype>(length))
                                 : QByteArray();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_listener) return;
    EventListener* listener = m_listener;
    const quint64 round = m_round;
    QMetaObject::invokeMethod(
        listener, [listener, round, block] { listener->deliver(round, block); }, Qt::QueuedConnection);
  }

  void letGo() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = nullptr;
  }

 private:
  ~Delivery() override = default;

  std::atomic<int> m_refs{1};
  std::mutex m_mutex;
  EventListener* m_listener;
  quint64 m_round;
};

// One queued wait: the client's handle and our end of it.
struct EventListener::Wait {
  const ClientLibrary* client = nullptr;
  Firebird::IEvents* events = nullptr;
  Delivery* delivery = nullptr;

  // Ends the wait; `cancel` asks the server to forget it first, which a wait
  // that delivered needs no more.
  void end(bool cancel) noexcept {
    if (delivery) delivery->letGo();
    if (events) {
      if (cancel) {
        try {
          Status st(*client);
          events->cancel(&st);
        } catch (const std::exception& e) {
          // The attachment may be breaking; the wait goes with it.
          qWarning("Cancelling the wait for events failed: %s", e.what());
        }
      }
      events->release();
      events = nullptr;
    }
    if (delivery) {
      delivery->release();
      delivery = nullptr;
    }
  }
};

EventListener::EventListener(Connection* connection, const QStringList& names, QObject* parent)
    : QObject(parent), m_connection(connection), m_names(names) {
  if (!connection) return;
  connect(connection, &Connection::afterConnect, this, [this] {
    try {
      start();
    } catch (const std::exception& e) {
      // Live changes are a convenience: without them Refresh still shows
      // what others did, so a refusal must not stop the connection.
      qWarning("Waiting for changes by other users is not possible: %s", e.what());
    }
  });
  // The detach ends the wait on the server's side; cancelling it first, while
  // the engine may be delivering to it, can keep the embedded engine's
  // database open past the detach.
  connect(connection, &Connection::aboutToDisconnect, this, [this] {
    if (!m_wait) return;
    m_wait->end(false);
    m_wait.reset();
  });
}

EventListener::~EventListener() { stop(); }

bool EventListener::listening() const { return m_wait != nullptr; }

QList<QByteArray> EventListener::blockNames() const {
  QList<QByteArray> names;
  for (const QString& name : m_names) names.append(name.toUtf8());
  if (m_skipOwn) {
    for (const QString& name : m_names)
      names.append(name.toUtf8() + '_' + QByteArray::number(m_ownAttachment));
  }
  return names;
}

void EventListener::start() {
  if (m_wait || !m_connection || !m_connection->Connected() || m_names.isEmpty()) return;
  for (const QString& name : m_names) {
    // Room for our own copy's suffix, too.
    if (name.isEmpty() || name.toUtf8().size() > 200)
      throw DatabaseError(QStringLiteral("The event name \"%1\" is empty or too long.").arg(name));
  }
  if (m_skipOwn) {
    const ClientLibrary& client = m_connection->client();
    Status st(client);
    const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
    unsigned char answer[32] = {};
    m_connection->attachment()->getInfo(&st, sizeof items, items, sizeof answer, answer);
    if (answer[0] != isc_info_attachment_id) throw DatabaseError(QStringLiteral("The server did not tell the attachment's number."));
    const int length = answer[1] | (answer[2] << 8);
    if (length < 1 || length > 8) throw DatabaseError(QStringLiteral("The server did not tell the attachment's number."));
    qint64 id = 0;
    for (int i = 0; i < length; ++i) id |= static_cast<qint64>(answer[3 + i]) << (8 * i);
    m_ownAttachment = id;
  }
  m_block.clear();
  m_primed = false;
  m_block.append(static_cast<char>(kBlockVersion));
  for (const QByteArray& name : blockNames()) {
    m_block.append(static_cast<char>(name.size()));
    m_block.append(name);
    appendCount(m_block, 0);
  }
  queue();
}

void EventListener::queue() {
  const ClientLibrary& client = m_connection->client();
  auto wait = std::make_unique<Wait>();
  wait->client = &client;
  wait->delivery = new Delivery(this, ++m_round);
  try {
    Status st(client);
    wait->events = m_connection->attachment()->queEvents(
        &st, wait->delivery, static_cast<unsigned>(m_block.size()),
        reinterpret_cast<const unsigned char*>(m_block.constData()));
  } catch (...) {
    wait->end(false);
    throw;
  }
  m_wait = std::move(wait);
}

void EventListener::stop() noexcept {
  if (!m_wait) return;
  m_wait->end(true);
  m_wait.reset();
}

void EventListener::deliver(quint64 round, const QByteArray& block) {
  // A delivery of a wait that was stopped or replaced meanwhile.
  if (!m_wait || round != m_round) return;
  ++m_deliveries;
  m_wait->end(false);
  m_wait.reset();
  const QList<QByteArray> names = blockNames();
  const QList<quint32> before = countsOf(m_block, names);
  const QList<quint32> after = countsOf(block, names);
  if (after.size() != names.size() || before.size() != names.size()) {
    // No counts: the attachment broke or the wait was refused.
    if (!block.isEmpty()) qWarning("The server delivered events in a form not understood; waiting ends.");
    return;
  }
  m_block = block;
  // The server answers a new wait at once with the counts it has: where
  // counting starts, not a change.
  const bool first = !m_primed;
  m_primed = true;
  QStringList posted;
  const qsizetype n = first ? 0 : m_names.size();
  for (qsizetype i = 0; i < n; ++i) {
    // Counts only grow; a wrapped count is a change too.
    qint64 others = static_cast<quint32>(after[i] - before[i]);
    if (m_skipOwn) others -= static_cast<quint32>(after[n + i] - before[n + i]);
    if (others > 0) posted.append(m_names[i]);
  }
  if (m_connection && m_connection->Connected()) {
    try {
      queue();
    } catch (const std::exception& e) {
      qWarning("Waiting again for changes by other users failed: %s", e.what());
    }
  }
  if (!posted.isEmpty()) emit changed(posted);
}

}  // namespace db
