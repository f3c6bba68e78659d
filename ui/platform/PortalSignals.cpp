/*
 * Re-emits each bus signal at once, dropping the details of Closed.
 */
#include "ui/platform/PortalSignals.h"

void PortalSignals::response(uint response, const QVariantMap& results)
{
    emit responded(response, results);
}

void PortalSignals::closed(const QVariantMap& /*details*/)
{
    emit sessionClosed();
}
