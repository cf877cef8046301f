/*
 * Stands in as the message sink and records what is shown; nested recorders have to end in reverse
 * order, because each puts back the sink it found.
 */
#include "messagerecorder.h"

namespace testsupport {

MessageRecorder::MessageRecorder(std::function<void(const QString&)> onShow)
    : m_onShow(std::move(onShow)), m_previous(platform::setMessageSink(this)) {}

MessageRecorder::~MessageRecorder() { platform::setMessageSink(m_previous); }

void MessageRecorder::showMessage(const QString& text) {
  // Stored first, so that onShow already finds the text in texts().
  m_texts.append(text);
  if (m_onShow) m_onShow(text);
}

}  // namespace testsupport
