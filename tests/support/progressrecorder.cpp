/*
 * Stands in as the progress sink and keeps each report in public fields, calling the test's hooks
 * after the fields are updated.
 */
#include "progressrecorder.h"

namespace testsupport {

ProgressRecorder::ProgressRecorder() : m_previous(platform::setProgressSink(this)) {}

ProgressRecorder::~ProgressRecorder() { platform::setProgressSink(m_previous); }

void ProgressRecorder::begin(const QString& title) { titles << title; }

void ProgressRecorder::line(const QString& text) {
  lines << text;
  if (onLine) onLine(text);
}

void ProgressRecorder::end(bool succeeded, const QString& summary) {
  ended = true;
  ok = succeeded;
  this->summary = summary;
}

void ProgressRecorder::transferred(qint64 count) {
  bytes = count;
  // A count of 0 is stored but does not call onBytes; the first positive count does.
  if (count > 0 && onBytes) onBytes();
}

}  // namespace testsupport
