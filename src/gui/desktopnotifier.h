#pragma once

#include <QDBusConnection>
#include <QString>

// Desktop notifications through the freedesktop.org notification service on a D-Bus
// session bus. Without a bus or without a running service nothing is shown and nothing
// is waited for.
class DesktopNotifier
{
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // Shows `summary` with `body`; false when there is no service to show it. The call
    // does not wait for the service's answer.
    bool notify(const QString &summary, const QString &body) const;

private:
    QDBusConnection m_bus;
};
