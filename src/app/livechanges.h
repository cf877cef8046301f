#pragma once

#include <QObject>

class FeatureHost;
class QTimer;

namespace db {
class EventListener;
}

// Shows what other users change in the addresses and contacts while the
// window is open, without F5. The database announces each committed change
// (an event per table); the window's own changes are told apart and cost no
// re-read. What others changed is re-read at most once per interval however
// many changes arrive, keeping the user's row; a row being edited or inserted
// is left alone until it is posted or cancelled, and a post of a row another
// user changed meets the usual conflict, with the input kept.
class LiveChanges : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 rereads READ rereads)

 public:
  // The quiet time after the first change heard before re-reading: changes
  // arriving meanwhile are read with it.
  static constexpr int kIntervalMs = 200;

  explicit LiveChanges(FeatureHost& host);

  // Re-reads done since the window opened (for tests and diagnostics).
  qint64 rereads() const { return m_rereads; }

 signals:
  // The addresses (with their contacts) or only the contacts were read again.
  void reread(bool addresses);

 private:
  void heard(const QStringList& names);
  // Re-reads what others changed now, or tries again later while the window
  // cannot take it (a row being edited, a transaction of its own open).
  void rereadWhenIdle();
  bool idle() const;

  FeatureHost& m_host;
  db::EventListener* m_listener = nullptr;
  QTimer* m_timer = nullptr;
  bool m_addressesChanged = false;
  bool m_contactsChanged = false;
  qint64 m_rereads = 0;
};

void installLiveChanges(FeatureHost& host);
