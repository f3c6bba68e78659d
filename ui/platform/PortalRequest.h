#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

// One call at a time of a desktop portal method that answers through an
// org.freedesktop.portal.Request object's Response signal. The request's
// path is watched before the call, so a quick answer is not missed; an
// older portal's own path is followed once its reply names it.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    // The Response: 0 is success, 1 cancelled by the user, 2 otherwise.
    using Answered = std::function<void(uint response, const QVariantMap& results)>;
    // The call itself failed: the error's message, else its name.
    using Failed = std::function<void(const QString& error)>;

    explicit PortalRequest(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalRequest() override;

    // Calls interface.method on the portal with the arguments and then the
    // options, a handle_token added. One call under way is forgotten.
    void call(const QString& interface, const QString& method, QList<QVariant> arguments, QVariantMap options,
              Answered answered, Failed failed);
    // Forgets the call under way: neither callback comes.
    void cancel();

public slots:
    // Delivered by the bus only to a slot named by its signature.
    void onResponse(uint response, const QVariantMap& results);

private:
    void watch(const QString& path);
    void unwatch();

    QDBusConnection m_bus;
    QString m_path;
    Answered m_answered;
    Failed m_failed;
    unsigned m_serial = 0;
};
