#pragma once

#include <QStringList>

#include "platform/errorbox.h"

namespace testsupport {

// Takes the place of the default error box while it lives and keeps every
// text it would have shown; it gives `answer`, which is OK (go on) unless a
// test says otherwise.
class ErrorBoxRecorder : public platform::ErrorBoxSink {
 public:
  ErrorBoxRecorder() : m_previous(platform::setErrorBoxSink(this)) {}
  ~ErrorBoxRecorder() override { platform::setErrorBoxSink(m_previous); }
  ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
  ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

  platform::ErrorBoxAnswer showErrorBox(const QString& text) override {
    texts.append(text);
    return answer;
  }
  QStringList texts;
  platform::ErrorBoxAnswer answer = platform::ErrorBoxAnswer::Ignore;

 private:
  platform::ErrorBoxSink* m_previous;
};

}  // namespace testsupport
