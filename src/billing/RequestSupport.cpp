/*
 * Runs a call on a later turn of a context object's event loop.
 */
#include "billing/RequestSupport.h"

#include <QMetaObject>

namespace vantrel::RequestSupport {

void post(QObject *context, std::function<void()> call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace vantrel::RequestSupport
