#pragma once

#include <QObject>
#include <QVariantMap>

// Takes the portal's D-Bus signals for PortalPasteSender. QDBusConnection
// delivers a bus signal only to a slot named by its signature, so this is
// the one place such a slot lives; everything else connects to the Qt
// signals it passes them on as.
class PortalSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void responded(uint response, const QVariantMap& results);
    void sessionClosed();

public slots:
    // org.freedesktop.portal.Request.Response
    void response(uint response, const QVariantMap& results);
    // org.freedesktop.portal.Session.Closed
    void closed(const QVariantMap& details);
};
