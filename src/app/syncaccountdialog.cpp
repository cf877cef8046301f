/*
 * Lets the user enter a CardDAV server, user and password, search that server for address books,
 * and save the chosen one as the sync account. findAddressBooks fills the list and m_found, and
 * m_foundFor records the server and user the result belongs to. accept compares that key with the
 * fields to decide whether the server must be asked again, then save writes the account and after
 * it a typed password. An accepted certificate's fingerprint travels in m_pinned from the trust
 * question to the requests and into the account. m_busy keeps a second search from starting, and
 * m_cancel ends a waiting one.
 */
#include "app/syncaccountdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/messagesink.h"
#include "sync/httpclient.h"
#include "sync/syncerror.h"
#include "sync/syncpassword.h"

using namespace Qt::StringLiterals;

namespace {

// Discovery asks a few small questions; a server silent this long is taken as
// unreachable rather than left to hold the dialog.
constexpr int kDiscoveryTimeoutMs = 30000;

// What the user typed, as a URL: a bare host name means HTTPS, never plain HTTP.
QUrl serverUrlOf(const QString& typed) {
  // An empty URL is the answer for blank or unusable input, and callers test for it with
  // isEmpty().
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  // Without the prefix, QUrl would read "myhost:8443" as scheme "myhost" with path "8443". Text
  // that already contains "://" keeps its own scheme, so a typed plain HTTP address stays as it
  // is.
  QUrl url(text.contains(u"://"_s) ? text : u"https://"_s + text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
    return {};
  // Adding the root path makes "myhost" and "myhost/" the same URL, so they also give the same key
  // when accept compares with m_foundFor.
  if (url.path().isEmpty()) url.setPath(u"/"_s);
  return url;
}

}  // namespace

SyncAccountDialog::SyncAccountDialog(db::Connection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setObjectName(u"SyncAccountDialog"_s);
  setWindowTitle(QCoreApplication::translate("SyncAccount", "Sync account"));
  m_existing = carddav::readSyncAccount(m_connection);
  // The fingerprint accepted earlier goes into the next search, so the same certificate is not
  // asked about again unless the user edits the server field.
  if (m_existing) m_pinned = m_existing->pinnedSha256;

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QCoreApplication::translate("SyncAccount",
                                  "The addresses are kept in step with an address book on a CardDAV server "
                                  "(Nextcloud, Radicale, Baïkal, Fastmail, mailbox.org, iCloud…). Google "
                                  "needs a sign-in this program does not offer."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  m_server = new QLineEdit(this);
  m_server->setObjectName(u"ServerUrlEdit"_s);
  m_server->setPlaceholderText(u"https://cloud.example.com/"_s);
  m_user = new QLineEdit(this);
  m_user->setObjectName(u"UserEdit"_s);
  m_password = new QLineEdit(this);
  m_password->setObjectName(u"PasswordEdit"_s);
  m_password->setEchoMode(QLineEdit::Password);
  // Nothing is offered to copy out of it, whatever the style allows.
  m_password->setContextMenuPolicy(Qt::NoContextMenu);
  // The password field itself stays empty for a stored account. Empty means "keep the stored one":
  // passwordForServer looks it up, and save leaves it alone.
  if (m_existing) {
    m_server->setText(m_existing->serverUrl.toString());
    m_user->setText(m_existing->user);
    m_password->setPlaceholderText(QCoreApplication::translate("SyncAccount", "unchanged"));
  }
  form->addRow(QCoreApplication::translate("SyncAccount", "&Server:"), m_server);
  form->addRow(QCoreApplication::translate("SyncAccount", "&User:"), m_user);
  form->addRow(QCoreApplication::translate("SyncAccount", "&Password:"), m_password);

  auto* bookRow = new QHBoxLayout;
  m_books = new QComboBox(this);
  m_books->setObjectName(u"AddressBookBox"_s);
  // The width follows the 24 characters set below and not the longest entry, so a long address
  // book URL does not stretch the dialog.
  m_books->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_books->setMinimumContentsLength(24);
  if (m_existing) {
    // The book chosen before, until a search offers the others.
    m_books->addItem(m_existing->addressBook.toString(), m_existing->addressBook);
    // Together with m_foundFor this counts as a finished search. A user who changes just the
    // interval, say from 0 to 30, can therefore save without the server being asked.
    m_found.append({m_existing->addressBook, QString(), false});
    // accept builds its key in the same form, normalized server URL, line break, user; the two
    // must change together or the comparison never matches.
    m_foundFor = m_existing->serverUrl.toString() + u'\n' + m_existing->user;
  }
  m_find = new QPushButton(QCoreApplication::translate("SyncAccount", "&Find address books"), this);
  m_find->setObjectName(u"FindBooksButton"_s);
  bookRow->addWidget(m_books, 1);
  bookRow->addWidget(m_find);
  // A row of two controls gets no buddy of its own; the label names the list.
  auto* bookLabel = new QLabel(QCoreApplication::translate("SyncAccount", "&Address book:"), this);
  bookLabel->setBuddy(m_books);
  form->addRow(bookLabel, bookRow);

  m_interval = new QSpinBox(this);
  m_interval->setObjectName(u"IntervalBox"_s);
  // Minutes, up to one day (1440). The minimum, 0, is shown as the special text below instead of a
  // number.
  m_interval->setRange(0, 24 * 60);
  m_interval->setSuffix(QCoreApplication::translate("SyncAccount", " min"));
  m_interval->setSpecialValueText(QCoreApplication::translate("SyncAccount", "only when asked"));
  m_interval->setValue(m_existing ? m_existing->intervalMinutes : 0);
  form->addRow(QCoreApplication::translate("SyncAccount", "Sync &every:"), m_interval);
  layout->addLayout(form);

  m_message = new QLabel(this);
  m_message->setObjectName(u"AccountMessage"_s);
  m_message->setWordWrap(true);
  m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_message);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  m_save = buttons->button(QDialogButtonBox::Save);
  // This reaches the override, which may search first and leave the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &SyncAccountDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SyncAccountDialog::reject);
  layout->addWidget(buttons);

  connect(m_find, &QPushButton::clicked, this, [this] { findAddressBooks(); });
  // A certificate accepted for one server means nothing for another.
  connect(m_server, &QLineEdit::textEdited, this, [this] { m_pinned.clear(); });
  resize(560, sizeHint().height());
}

SyncAccountDialog::~SyncAccountDialog() = default;

void SyncAccountDialog::showProblem(const QString& text) {
  m_message->setStyleSheet(u"color: #b00000"_s);
  m_message->setText(text);
}

// Turning busy on also replaces an earlier red message with a neutral one; turning it off leaves
// the message to the caller. The Cancel button is not disabled, so a waiting search can still be
// stopped.
void SyncAccountDialog::setBusy(bool busy) {
  m_busy = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{m_server, m_user, m_password, m_find, m_books, m_save})
    w->setEnabled(!busy);
  if (busy) {
    m_message->setStyleSheet(QString());
    m_message->setText(QCoreApplication::translate("SyncAccount", "Asking the server…"));
  }
}

// A typed password wins. Otherwise the stored one is looked up for the server and user now in the
// fields, which may differ from the saved account. When the lookup fails the reason is shown and
// an empty string returned, on which findAddressBooks stops.
QString SyncAccountDialog::passwordForServer() {
  if (!m_password->text().isEmpty()) return m_password->text();
  carddav::SyncAccount asked;
  asked.serverUrl = serverUrlOf(m_server->text());
  asked.user = m_user->text().trimmed();
  try {
    return carddav::syncPassword(asked);
  } catch (const carddav::SyncError& e) {
    showProblem(QCoreApplication::translate("SyncAccount", "Type the password. %1").arg(e.message()));
    return {};
  }
}

// A callback in m_trust, when set, answers in place of the message box.
bool SyncAccountDialog::askTrust(const QString& host, const QString& fingerprint) {
  if (m_trust) return m_trust(host, fingerprint);
  QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("SyncAccount", "Untrusted certificate"),
                  QCoreApplication::translate(
                      "SyncAccount",
                      "The certificate of %1 is not signed by an authority this system trusts. Compare its "
                      "fingerprint with the one your server's administrator gives you:\n\nSHA-256 %2\n\n"
                      "Trust this certificate?")
                      .arg(host, fingerprint),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(u"TrustCertificateBox"_s);
  // Pressing Enter without reading must not accept the certificate.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// True means at least one book was found and the list now shows the result. On false the previous
// list, m_found and m_foundFor are still in place.
bool SyncAccountDialog::findAddressBooks() {
  if (m_busy) return false;
  const QUrl url = serverUrlOf(m_server->text());
  const QString user = m_user->text().trimmed();
  if (url.isEmpty()) {
    showProblem(QCoreApplication::translate(
        "SyncAccount", "Type the server's address, such as https://cloud.example.com/."));
    return false;
  }
  if (user.isEmpty()) {
    showProblem(QCoreApplication::translate("SyncAccount", "Type the user name."));
    return false;
  }
  const QString password = passwordForServer();
  if (password.isEmpty()) return false;
  // An earlier reject leaves the flag set, which would end this search at once.
  m_cancel = false;
  setBusy(true);
  QList<carddav::AddressBookInfo> found;
  QString problem;
  // The second round exists for a certificate the user has just accepted: round 0 fails with its
  // fingerprint, m_pinned takes it, and round 1 builds a new client with that pin. A certificate
  // error in round 1 is reported like other errors, not asked about again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      carddav::HttpClient::Options options;
      options.timeoutMs = kDiscoveryTimeoutMs;
      options.pinnedSha256 = m_pinned;
      carddav::HttpClient http(user, password, options);
      http.setCancelFlag(&m_cancel);
      carddav::CardDavClient dav(http);
      found = dav.discover(url);
      break;
    } catch (const carddav::SyncError& e) {
      if (e.kind() == carddav::SyncError::Kind::Certificate && attempt == 0 && !e.fingerprint().isEmpty()) {
        setBusy(false);
        if (askTrust(url.host(), e.fingerprint())) {
          m_pinned = e.fingerprint();
          setBusy(true);
          continue;
        }
        problem = QCoreApplication::translate("SyncAccount",
                                              "The server's certificate was not trusted; nothing was saved.");
      } else if (e.kind() != carddav::SyncError::Kind::Cancelled) {
        problem = e.message();
      }
      found.clear();
      break;
    }
  }
  setBusy(false);
  m_message->clear();
  if (!problem.isEmpty()) {
    showProblem(problem);
    return false;
  }
  // A cancelled search also arrives here, with no problem text and an empty list. m_cancel tells
  // it from a server without address books, so cancelling shows no message.
  if (found.isEmpty()) {
    if (!m_cancel)
      showProblem(
          QCoreApplication::translate("SyncAccount", "The server answered, but offers %1 no address book.")
              .arg(user));
    return false;
  }
  // Read before clear(), which drops the item data; it is used below to select the same book
  // again.
  const QUrl chosen = m_books->currentData().toUrl();
  m_found = found;
  m_foundFor = url.toString() + u'\n' + user;
  m_books->clear();
  for (const carddav::AddressBookInfo& book : std::as_const(m_found)) {
    // A book without a display name is listed by its URL path. The tooltip carries the full URL,
    // which tells books of the same name apart.
    const QString name = book.displayName.isEmpty() ? book.url.path() : book.displayName;
    m_books->addItem(name, book.url);
    m_books->setItemData(m_books->count() - 1, book.url.toString(), Qt::ToolTipRole);
  }
  // findData gives -1 when the earlier book is no longer offered, and then the first one is
  // selected.
  const int again = m_books->findData(chosen);
  m_books->setCurrentIndex(again >= 0 ? again : 0);
  m_message->setText(
      QCoreApplication::translate("SyncAccount", "Address books found: %1").arg(m_found.size()));
  return true;
}

void SyncAccountDialog::accept() {
  if (m_busy) return;
  const QString wanted = serverUrlOf(m_server->text()).toString() + u'\n' + m_user->text().trimmed();
  // A changed server, user or password is checked by the server before it is
  // saved: a mistyped password must not become the account's.
  if (m_found.isEmpty() || wanted != m_foundFor || !m_password->text().isEmpty()) {
    // Taken before the search refills the list. Without a stored account it is an empty URL, so
    // with three books found findData gives -1 and the dialog stays open. On the next Save the
    // typed password causes another search, but now the picked book is found again and the account
    // is saved.
    const QUrl chosen = m_books->currentData().toUrl();
    if (!findAddressBooks()) return;
    // Several books found for the first time: the user picks one first.
    if (m_found.size() > 1 && m_books->findData(chosen) < 0) {
      m_message->setText(
          QCoreApplication::translate("SyncAccount", "Choose the address book to sync with, then save."));
      return;
    }
  }
  save();
  // m_saved is set once the account is in the database, so a failed write keeps the dialog open
  // with its message.
  if (m_saved) QDialog::accept();
}

void SyncAccountDialog::save() {
  const QString typed = m_password->text();
  // Starting from the stored account keeps any values this dialog does not edit.
  carddav::SyncAccount account = m_existing.value_or(carddav::SyncAccount{});
  account.serverUrl = serverUrlOf(m_server->text());
  account.user = m_user->text().trimmed();
  account.addressBook = m_books->currentData().toUrl();
  account.pinnedSha256 = m_pinned;
  account.intervalMinutes = m_interval->value();
  try {
    // The database comes first: if it refuses, the keyring is left untouched and the old account
    // still has its password.
    carddav::saveSyncAccount(m_connection, account);
  } catch (const std::exception& e) {
    showProblem(QCoreApplication::translate("SyncAccount", "The account could not be saved: %1")
                    .arg(QString::fromUtf8(e.what())));
    return;
  }
  // Set before the password is stored, so a keyring failure still counts as a saved account and
  // the dialog closes.
  m_saved = account;
  if (typed.isEmpty()) return;
  // With the server or user changed, the password kept for the old pair would no longer belong to
  // an account. With both unchanged there is no old pair to forget.
  if (m_existing && (m_existing->serverUrl != account.serverUrl || m_existing->user != account.user)) {
    try {
      carddav::forgetSyncPassword(*m_existing);
    } catch (const carddav::SyncError&) {
      // Nothing kept for the old account, or no keyring to keep it in.
    }
  }
  try {
    carddav::storeSyncPassword(account, typed);
  } catch (const carddav::SyncError& e) {
    const QString variable = QString::fromLatin1(carddav::kPasswordVariable);
    // With the environment variable set the password is still available, so a note in
    // m_keyringNote is enough. Without it the user has to be told now, because the dialog is about
    // to close.
    if (qEnvironmentVariableIsSet(carddav::kPasswordVariable)) {
      m_keyringNote = QCoreApplication::translate(
                          "SyncAccount", "The system keyring is not available; the password comes from %1.")
                          .arg(variable);
    } else {
      // The keyring's own message says what failed and names the variable.
      platform::ShowMessage(
          QCoreApplication::translate("SyncAccount", "The account is saved.\n\n%1").arg(e.message()));
    }
  }
}

// Outside a search the flag has no effect, since findAddressBooks clears it before it starts.
void SyncAccountDialog::reject() {
  // A search waiting for the server ends first; the dialog closes after it.
  m_cancel = true;
  QDialog::reject();
}
