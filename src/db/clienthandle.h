#pragma once

// The client's interfaces by name only, and the owner of one of them: enough
// for a header to hold a handle, while only db's sources that call the client
// read its full interface (db/clientlibrary.h).

namespace Firebird {
class IAttachment;
class IMaster;
class IMessageMetadata;
class IMetadataBuilder;
class IProvider;
class IResultSet;
class IService;
class IStatement;
class IStatus;
class ITransaction;
class IUtil;
class IXpbBuilder;
}  // namespace Firebird

namespace db {

class ClientLibrary;

// Hands an interface back to the client: counted interfaces are released,
// builders disposed. Declared for each interface a Handle may own, and defined
// where the client's interface is known, so a handle can be held, moved and
// destroyed where only the names above are.
void releaseClientObject(Firebird::IAttachment* p) noexcept;
void releaseClientObject(Firebird::IMessageMetadata* p) noexcept;
void releaseClientObject(Firebird::IMetadataBuilder* p) noexcept;
void releaseClientObject(Firebird::IResultSet* p) noexcept;
void releaseClientObject(Firebird::IService* p) noexcept;
void releaseClientObject(Firebird::IStatement* p) noexcept;
void releaseClientObject(Firebird::ITransaction* p) noexcept;
void releaseClientObject(Firebird::IXpbBuilder* p) noexcept;

// Move-only owner of one interface of the client. The destructor releases quietly
// (an attachment or transaction released while active is dropped by the client,
// a transaction rolled back); explicit closing, which can fail, is followed by
// forget() once it has succeeded.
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
    if (m_p) releaseClientObject(m_p);
    m_p = p;
  }

 private:
  T* m_p = nullptr;
};

}  // namespace db
