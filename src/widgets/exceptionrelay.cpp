/*
 * Queues a stored exception to be rethrown from the event loop of the context's thread.
 */
#include "widgets/exceptionrelay.h"

#include <QMetaObject>

namespace widgets {

void RelayException(QObject* context, std::exception_ptr error) {
  QMetaObject::invokeMethod(
      context, [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}

}  // namespace widgets
