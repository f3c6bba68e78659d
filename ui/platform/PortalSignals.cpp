/*
 * Passes the bus's Closed signal on as sessionClosed, without its details.
 */
#include "ui/platform/PortalSignals.h"

void PortalSignals::closed(const QVariantMap& /*details*/)
{
    emit sessionClosed();
}
