#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A TCP relay between the program and a Firebird server on loopback that
// counts round trips: a client send that follows an answer of the server (or
// opens the connection) is one. Firebird's protocol is strictly request and
// answer, so the count is the number of times the client waited for the
// server, which is what a slow network makes expensive; packets the client
// defers ride along with the next request and cost nothing.
//
// A delay holds each round trip's first client bytes for that long before
// they go on, as a network of that latency would.
//
// The event channel (the client's second socket to a port the server names)
// does not pass the relay; it is not a round trip of any action.
//
// One thread polls every socket; each direction buffers at most
// kBufferLimit bytes and stops reading while full. The destructor closes
// every socket and joins the thread.
class RoundTripProxy {
 public:
  static constexpr std::size_t kBufferLimit = 1 << 20;

  struct Counts {
    qint64 roundTrips = 0;
    int connections = 0;
    // Round trips of each connection in the order they were accepted.
    QList<qint64> perConnection;
  };

  // Listens on 127.0.0.1 at a free port and relays to `targetPort` there.
  // Throws std::runtime_error when no socket can be had.
  explicit RoundTripProxy(int targetPort);
  ~RoundTripProxy();
  RoundTripProxy(const RoundTripProxy&) = delete;
  RoundTripProxy& operator=(const RoundTripProxy&) = delete;

  int port() const { return m_port; }
  // "127.0.0.1/<proxy port>:<path>" for a database the server knows as `path`.
  QString databaseName(const QString& path) const;

  void setDelay(std::chrono::milliseconds delay) { m_delayMs = delay.count(); }
  // Counts since the start or the last reset; connections accepted before a
  // reset and still open count on from zero.
  Counts counts() const;
  qint64 roundTrips() const { return counts().roundTrips; }
  void reset();
  // Waits until no byte has moved for `quiet` (at most `limit`): the
  // program's background work has settled. False when it never did.
  bool waitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;

 private:
  struct Pipe;
  void run();

  int m_port = 0;
  int m_targetPort = 0;
  int m_listener = -1;
  int m_wake[2] = {-1, -1};
  std::atomic<qint64> m_delayMs{0};
  std::atomic<qint64> m_lastTraffic{0};
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<Pipe>> m_pipes;  // the thread's; counters under m_mutex
  QList<qint64> m_tripsOfConnection;           // under m_mutex
  int m_connectionsBase = 0;                   // under m_mutex
  QList<qint64> m_tripsBase;                   // under m_mutex
  std::thread m_thread;
};

}  // namespace testsupport
