#pragma once

#include <QObject>
#include <QVariantMap>

// Takes the portal session's D-Bus signal for PortalPasteSender (requests'
// answers come through PortalRequest). QDBusConnection delivers a bus
// signal only to a slot named by its signature, so this is the one place
// such a slot lives; everything else connects to the Qt signal it passes
// it on as.
class PortalSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void sessionClosed();

public slots:
    // org.freedesktop.portal.Session.Closed
    void closed(const QVariantMap& details);
};
