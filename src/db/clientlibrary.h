#pragma once

#include <QLibrary>
#include <QString>

#include <firebird/Interface.h>

#include "db/clienthandle.h"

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

  // Turns a failed status into a DatabaseError with the client's own message,
  // codes and SQLSTATE. The only place that reads a status vector.
  [[noreturn]] void raise(Firebird::IStatus* status) const;

 private:
  // The header's own declarations, so the calls match the exported functions
  // exactly, calling convention included.
  using SqlCodeFunction = decltype(&isc_sqlcode);
  using SqlStateFunction = decltype(&fb_sqlstate);

  explicit ClientLibrary(const QString& path);

  QString m_path;
  QLibrary m_library;
  Firebird::IMaster* m_master = nullptr;
  Firebird::IUtil* m_util = nullptr;
  Firebird::IProvider* m_dispatcher = nullptr;
  SqlCodeFunction m_sqlCode = nullptr;
  SqlStateFunction m_sqlState = nullptr;
};

// The status every call of the client takes. The client's interfaces call
// checkException right after each call, so a failure raises a DatabaseError at
// the call that failed and can never be cleared by the next one.
class StatusWrapper : public Firebird::BaseStatusWrapper<StatusWrapper> {
 public:
  StatusWrapper(Firebird::IStatus* status, const ClientLibrary& client)
      : BaseStatusWrapper(status), m_client(&client) {}

  static void checkException(StatusWrapper* status) {
    if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS))
      status->m_client->raise(status);
  }

 private:
  const ClientLibrary* m_client;
};

// Owns a status object of the client; pass &status to a call.
class Status {
 public:
  explicit Status(const ClientLibrary& client)
      : m_status(client.master()->getStatus()), m_wrapper(m_status, client) {}
  ~Status() { m_status->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  StatusWrapper* operator&() { return &m_wrapper; }

 private:
  Firebird::IStatus* m_status;
  StatusWrapper m_wrapper;
};

}  // namespace db
