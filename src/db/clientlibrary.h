#pragma once

#include <QString>

#include <firebird/Interface.h>

namespace db {

// A Firebird client library loaded at run time from a path, so that a missing or
// wrong client is an error when connecting rather than when the program starts.
// Each path is loaded once and stays loaded: unloading a client whose engine may
// still hold threads is not safe.
class ClientLibrary {
 public:
  // Throws DatabaseError naming the path when the file is missing or is not a
  // Firebird client.
  static ClientLibrary& load(const QString& path);

  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  QString path() const { return m_path; }
  Firebird::IMaster* master() const { return m_master; }
  Firebird::IUtil* util() const { return m_util; }
  Firebird::IProvider* dispatcher() const { return m_dispatcher; }

  // Turns a failed status into a DatabaseError with the client's own message and
  // codes. The only place that reads a status vector.
  [[noreturn]] void raise(Firebird::IStatus* status) const;

 private:
  using SqlCodeFunction = long (*)(const ISC_STATUS*);

  explicit ClientLibrary(const QString& path);

  QString m_path;
  void* m_handle = nullptr;
  Firebird::IMaster* m_master = nullptr;
  Firebird::IUtil* m_util = nullptr;
  Firebird::IProvider* m_dispatcher = nullptr;
  SqlCodeFunction m_sqlCode = nullptr;
};

// A status object of the client; check() raises the error it holds.
class Status {
 public:
  explicit Status(const ClientLibrary& client)
      : m_client(client), m_status(client.master()->getStatus()), m_wrapper(m_status) {}
  ~Status() { m_status->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
  bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
  void check() {
    if (failed()) m_client.raise(&m_wrapper);
  }

 private:
  const ClientLibrary& m_client;
  Firebird::IStatus* m_status;
  Firebird::CheckStatusWrapper m_wrapper;
};

// Move-only owner of one interface of the client. The destructor releases quietly
// (an attachment or transaction released while active is dropped by the client);
// explicit closing, which can fail, goes through take() after success.
template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T* p) : m_p(p) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

  // The client released the interface itself (a successful detach, commit or close).
  void forget() noexcept { m_p = nullptr; }
  void reset(T* p = nullptr) noexcept {
    if (m_p) {
      // Builders and metadata builders are disposed; counted interfaces released.
      if constexpr (requires(T* t) { t->release(); }) {
        m_p->release();
      } else {
        m_p->dispose();
      }
    }
    m_p = p;
  }

 private:
  T* m_p = nullptr;
};

}  // namespace db
