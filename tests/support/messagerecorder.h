#pragma once

#include <QStringList>
#include <functional>

#include "platform/messagesink.h"

namespace testsupport {

// Takes the place of the message box while it lives and keeps every text shown;
// `onShow` runs while the message is up, to look at the state at that moment.
class MessageRecorder : public platform::MessageSink {
 public:
  explicit MessageRecorder(std::function<void(const QString&)> onShow = {});
  ~MessageRecorder() override;
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void showMessage(const QString& text) override;
  const QStringList& texts() const { return m_texts; }
  void clear() { m_texts.clear(); }

 private:
  std::function<void(const QString&)> m_onShow;
  QStringList m_texts;
  platform::MessageSink* m_previous;
};

}  // namespace testsupport
