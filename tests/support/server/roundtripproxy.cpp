/*
 * Relays loopback TCP connections on one background thread and counts how often the client starts
 * sending after the server has answered. The constructor opens the listener and a wake-up pipe,
 * then starts run(), which accepts clients, connects each to the target port and moves the bytes
 * through a Pipe per connection. The trip counters are shared with the calling thread under
 * m_mutex, while the delay and the time of the last traffic are atomics. The destructor has to
 * wake and join the thread before it closes the descriptors that thread polls.
 */
#include "roundtripproxy.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of the steady clock, so a change of the wall clock cannot shorten or stretch a
// delay. The value is meaningful just as a difference.
qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const char* why) { throw std::runtime_error(why); }

#ifndef _WIN32
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// Adds O_NONBLOCK to the flags already set. A blocking call would stall the one thread and with it
// the other connections.
void setNonBlocking(int s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK); }

// Switches Nagle's algorithm off, which could otherwise hold back small pieces and add latency of
// its own to the configured delay.
void setNoDelay(int s) {
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
#endif

}  // namespace

// One relayed connection: bytes from the client wait in `up` until their
// release time, bytes from the server in `down`.
struct RoundTripProxy::Pipe {
  int client = -1;
  int server = -1;
  // Position in m_tripsOfConnection. It stays valid after other pipes are gone because that list
  // is appended to and never shortened.
  int index = 0;
  bool serverConnected = false;
  bool answered = true;  // the last bytes came from the server (or none yet)
  std::vector<char> up;
  std::vector<char> down;
  // Set at the first bytes of a round trip; later bytes of the same request share it.
  qint64 upReleaseAt = 0;
  bool clientClosed = false;
  bool serverClosed = false;

  ~Pipe() {
#ifndef _WIN32
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
#endif
  }
  // Bytes still owed to the open side keep the pipe alive: with the client closed and 10 bytes in
  // `up`, it stays until the server took them or closes as well.
  bool finished() const {
    return (clientClosed && up.empty()) || (serverClosed && down.empty()) ||
           (clientClosed && serverClosed);
  }
};

RoundTripProxy::RoundTripProxy(int targetPort) : m_targetPort(targetPort) {
#ifndef _WIN32
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (m_listener < 0) fail("No socket for the round-trip proxy.");
  // Port 0 lets the kernel pick a free port; getsockname() then writes the chosen one into
  // `address`, where m_port is read from.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(m_listener, 16) != 0) {
    ::close(m_listener);
    fail("The round-trip proxy cannot listen on 127.0.0.1.");
  }
  m_port = ntohs(address.sin_port);
  // A client that gives up between poll() and accept() must not leave the thread blocked in
  // accept().
  setNonBlocking(m_listener);
  if (::pipe(m_wake) != 0) {
    ::close(m_listener);
    fail("No wake-up pipe for the round-trip proxy.");
  }
  setNonBlocking(m_wake[0]);
  // Set before the thread starts, so waitUntilQuiet() measures from here and not from zero.
  m_lastTraffic = nowMs();
  m_thread = std::thread([this] { run(); });
#else
  fail("The round-trip proxy runs on Linux only.");
#endif
}

RoundTripProxy::~RoundTripProxy() {
#ifndef _WIN32
  if (m_thread.joinable()) {
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
    // run() returns on any event of the wake-up pipe without reading it. Until the join the pipes
    // belong to the thread, so they are cleared after it.
    m_thread.join();
  }
  m_pipes.clear();
  ::close(m_listener);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
#endif
}

QString RoundTripProxy::databaseName(const QString& path) const {
  // The path goes in last, so a percent sequence within it is not taken for a placeholder.
  return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
}

RoundTripProxy::Counts RoundTripProxy::counts() const {
  std::lock_guard lock(m_mutex);
  Counts counts;
  counts.connections = int(m_tripsOfConnection.size()) - m_connectionsBase;
  for (qsizetype i = 0; i < m_tripsOfConnection.size(); ++i) {
    // A connection with 5 trips at the reset and 7 now yields 2; one accepted since the reset has
    // no base and yields its full count.
    const qint64 trips = m_tripsOfConnection[i] - (i < m_tripsBase.size() ? m_tripsBase[i] : 0);
    // A connection from before the reset is listed once it has new trips, a later one even with
    // none.
    if (i >= m_connectionsBase || trips > 0) counts.perConnection << trips;
    counts.roundTrips += trips;
  }
  return counts;
}

void RoundTripProxy::reset() {
  std::lock_guard lock(m_mutex);
  // The live counters stay untouched, since the thread goes on incrementing them by index; a reset
  // merely moves the base that counts() subtracts.
  m_tripsBase = m_tripsOfConnection;
  m_connectionsBase = int(m_tripsOfConnection.size());
}

bool RoundTripProxy::waitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
  // With a limit of zero the loop is not entered and the result is false, however quiet the relay
  // is.
  const qint64 end = nowMs() + limit.count();
  while (nowMs() < end) {
    if (nowMs() - m_lastTraffic >= quiet.count()) return true;
    QThread::msleep(5);
  }
  return false;
}

void RoundTripProxy::run() {
#ifndef _WIN32
  std::vector<pollfd> fds;
  char chunk[64 * 1024];
  for (;;) {
    fds.clear();
    fds.push_back({m_wake[0], POLLIN, 0});
    fds.push_back({m_listener, POLLIN, 0});
    const qint64 now = nowMs();
    int timeout = -1;
    for (const auto& p : m_pipes) {
      short clientEvents = 0;
      short serverEvents = 0;
      // A full buffer stops the reading, so the sender is slowed by TCP itself instead of the
      // relay growing.
      if (!p->clientClosed && p->up.size() < kBufferLimit) clientEvents |= POLLIN;
      if (!p->down.empty()) clientEvents |= POLLOUT;
      if (!p->serverConnected) {
        serverEvents |= POLLOUT;
      } else {
        if (!p->serverClosed && p->down.size() < kBufferLimit) serverEvents |= POLLIN;
        if (!p->up.empty()) {
          // Bytes not yet due do not ask for POLLOUT, as a writable socket would make poll()
          // return at once, over and over. They shorten the timeout instead: releases in 40 and 15
          // ms give 15.
          if (p->upReleaseAt <= now)
            serverEvents |= POLLOUT;
          else if (timeout < 0 || p->upReleaseAt - now < timeout)
            timeout = int(p->upReleaseAt - now);
        }
      }
      fds.push_back({p->client, clientEvents, 0});
      fds.push_back({p->server, serverEvents, 0});
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) {
      const int client = ::accept(m_listener, nullptr, nullptr);
      if (client >= 0) {
        auto pipe = std::make_unique<Pipe>();
        pipe->client = client;
        setNonBlocking(client);
        setNoDelay(client);
        pipe->server = ::socket(AF_INET, SOCK_STREAM, 0);
        if (pipe->server >= 0) {
          setNonBlocking(pipe->server);
          setNoDelay(pipe->server);
          const sockaddr_in target = loopback(m_targetPort);
          const int rc = ::connect(pipe->server, reinterpret_cast<const sockaddr*>(&target), sizeof target);
          pipe->serverConnected = rc == 0;
          // EINPROGRESS is the usual outcome of a non-blocking connect. After another error `down`
          // is empty, so finished() drops the pipe at the end of this pass.
          if (rc != 0 && errno != EINPROGRESS) pipe->serverClosed = true;
          std::lock_guard lock(m_mutex);
          pipe->index = int(m_tripsOfConnection.size());
          m_tripsOfConnection << 0;
          m_pipes.push_back(std::move(pipe));
        } else {
          ::close(client);
          // The descriptor is closed already; -1 keeps the destructor of Pipe from closing it
          // again.
          pipe->client = -1;
        }
      }
      m_lastTraffic = nowMs();
    }
    // The descriptors polled for pipe i sit at 2 + 2i and 3 + 2i; pipes
    // accepted in this pass were not polled yet.
    const std::size_t polled = (fds.size() - 2) / 2;
    for (std::size_t i = 0; i < polled; ++i) {
      Pipe& p = *m_pipes[i];
      const short ce = fds[2 + 2 * i].revents;
      const short se = fds[3 + 2 * i].revents;
      // A pending connect reports its end through these events, and SO_ERROR tells whether it
      // succeeded.
      if (!p.serverConnected && (se & (POLLOUT | POLLERR | POLLHUP))) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(p.server, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0)
          p.serverConnected = true;
        else
          p.serverClosed = true;
        continue;
      }
      if (ce & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(p.client, chunk, std::min(sizeof chunk, kBufferLimit - p.up.size()), 0);
        if (n > 0) {
          if (p.answered) {
            // A new request after the server's answer: one round trip.
            p.answered = false;
            p.upReleaseAt = nowMs() + m_delayMs;
            std::lock_guard lock(m_mutex);
            ++m_tripsOfConnection[p.index];
          }
          p.up.insert(p.up.end(), chunk, chunk + n);
          m_lastTraffic = nowMs();
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          p.clientClosed = true;
        }
      }
      if (p.serverConnected && (se & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::recv(p.server, chunk, std::min(sizeof chunk, kBufferLimit - p.down.size()), 0);
        if (n > 0) {
          p.answered = true;
          p.down.insert(p.down.end(), chunk, chunk + n);
          m_lastTraffic = nowMs();
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          p.serverClosed = true;
        }
      }
      // The clock is read anew, so without a delay bytes received above go out in the same pass.
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that ends
      // the process.
      if (p.serverConnected && !p.up.empty() && p.upReleaseAt <= nowMs()) {
        const ssize_t n = ::send(p.server, p.up.data(), p.up.size(), MSG_NOSIGNAL);
        if (n > 0)
          p.up.erase(p.up.begin(), p.up.begin() + n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          p.serverClosed = true;
      }
      if (!p.down.empty()) {
        const ssize_t n = ::send(p.client, p.down.data(), p.down.size(), MSG_NOSIGNAL);
        if (n > 0)
          p.down.erase(p.down.begin(), p.down.begin() + n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          p.clientClosed = true;
      }
    }
    // A side gone with nothing left for the other: the relay ends both.
    std::erase_if(m_pipes, [](const std::unique_ptr<Pipe>& p) { return p->finished(); });
  }
#endif
}

}  // namespace testsupport
