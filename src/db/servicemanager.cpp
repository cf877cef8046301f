/*
 * Runs a backup or restore inside the server over one service attachment. The constructor
 * attaches, one of the start methods launches an action, and the caller then repeats the matching
 * read method until the output ends. Each read sends a query and has its reply taken apart by
 * parseServiceReply. The calls share one status and one reply buffer in Private, so an object can
 * serve only one call at a time.
 */
#include "db/servicemanager.h"

#include <stdexcept>
#include <vector>

#include "db/clientlibrary.h"
#include "db/connection.h"

namespace db {

namespace {

// Writes the lowest byte first, the order in which the reply's Reader takes numbers: 4 in two
// bytes becomes 04 00. Higher bits that do not fit in `bytes` are dropped, so the caller checks
// the range.
void appendNumber(std::vector<unsigned char>& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Asks the server to answer within a second even when it has nothing.
std::vector<unsigned char> pollingSendItems() {
  std::vector<unsigned char> send{isc_info_svc_timeout};
  // The value's own length goes first, then the value: 04 00, then 01 00 00 00.
  appendNumber(send, 4, 2);
  appendNumber(send, 1, 4);
  return send;
}

}  // namespace

struct ServiceManager::Private {
  explicit Private(const ClientLibrary& client_) : client(client_), st(client_) {}

  void start(Firebird::IXpbBuilder* spb) {
    service->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
  }

  // The reply to one query; a failure of the action itself comes as an error.
  ServiceReply query(std::vector<unsigned char> send, const std::vector<unsigned char>& receive) {
    send.push_back(isc_info_end);
    service->query(&st, static_cast<unsigned>(send.size()), send.data(),
                   static_cast<unsigned>(receive.size()), receive.data(),
                   static_cast<unsigned>(buffer.size()), buffer.data());
    // The call reports no reply length, so the parser gets the whole buffer and stops at the end
    // or truncation item. Bytes after that may be left from an earlier query.
    return parseServiceReply(buffer.data(), buffer.size());
  }

  // Only a reference: the loaded library has to outlive this object.
  const ClientLibrary& client;
  Status st;
  Handle<Firebird::IService> service;
  // Lengths in a reply travel as 16 bits.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(32 * 1024);
};

ServiceManager::ServiceManager(const Connection& settings, const QString& address)
    : m_d(std::make_unique<Private>(ClientLibrary::load(settings.LibraryLocation()))) {
  const ClientLibrary& client = m_d->client;
  Status& st = m_d->st;
  Handle<Firebird::IXpbBuilder> attach(
      client.util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
  attach->insertString(&st, isc_spb_user_name, settings.User().toUtf8().constData());
  // An empty password is left out of the block instead of being sent as an empty string.
  if (!settings.Password().isEmpty())
    attach->insertString(&st, isc_spb_password, settings.Password().toUtf8().constData());
  m_d->service.reset(client.dispatcher()->attachServiceManager(
      &st, address.toUtf8().constData(), attach->getBufferLength(&st), attach->getBuffer(&st)));
}

ServiceManager::~ServiceManager() = default;

void ServiceManager::startBackup(const QString& database, const QString& backupFile, bool verbose) {
  Status& st = m_d->st;
  Handle<Firebird::IXpbBuilder> spb(
      m_d->client.util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
  // The action tag comes first, because it decides how the items after it are read.
  spb->insertTag(&st, isc_action_svc_backup);
  spb->insertString(&st, isc_spb_dbname, database.toUtf8().constData());
  spb->insertString(&st, isc_spb_bkp_file, backupFile.toUtf8().constData());
  if (verbose) spb->insertTag(&st, isc_spb_verbose);
  m_d->start(spb.get());
}

// The two paths come in the opposite order to startBackup; both are QStrings, so the compiler does
// not catch a swap.
void ServiceManager::startRestore(const QString& backupFile, const QString& database, bool verbose,
                                  bool replace) {
  Status& st = m_d->st;
  Handle<Firebird::IXpbBuilder> spb(
      m_d->client.util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
  spb->insertTag(&st, isc_action_svc_restore);
  spb->insertString(&st, isc_spb_dbname, database.toUtf8().constData());
  spb->insertString(&st, isc_spb_bkp_file, backupFile.toUtf8().constData());
  if (verbose) spb->insertTag(&st, isc_spb_verbose);
  if (replace) spb->insertInt(&st, isc_spb_options, isc_spb_res_replace);
  m_d->start(spb.get());
}

ServiceReply ServiceManager::readLines() { return m_d->query(pollingSendItems(), {isc_info_svc_line}); }

ServiceReply ServiceManager::readBackupData() {
  return m_d->query(pollingSendItems(), {isc_info_svc_to_eof});
}

ServiceReply ServiceManager::exchangeRestoreData(const std::optional<QByteArray>& piece) {
  std::vector<unsigned char> send = pollingSendItems();
  if (piece) {
    // A longer piece would not fit its length; cutting it would corrupt the restore.
    if (piece->size() > maxRestorePiece)
      throw std::length_error("a piece of a restore is too long for one query");
    // The piece follows its tag and 16-bit length, so an empty one is sent as length 00 00, unlike
    // no piece at all. The largest query is 7 bytes of timeout, 3 of header, 30720 of data and 1
    // end item: 30731.
    send.push_back(isc_info_svc_line);
    appendNumber(send, static_cast<unsigned>(piece->size()), 2);
    send.insert(send.end(), piece->begin(), piece->end());
  }
  return m_d->query(std::move(send), {isc_info_svc_line, isc_info_svc_stdin});
}

void ServiceManager::detach() {
  // If this throws, the handle is kept and the destructor still releases it. After success the
  // handle is empty, so no other method may be called.
  m_d->service->detach(&m_d->st);
  m_d->service.forget();
}

}  // namespace db
