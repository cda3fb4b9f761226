#include "gui/desktopnotifier.h"

#include <utility>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool DesktopNotifier::notify(const QString &summary, const QString &body) const
{
    if (!m_bus.isConnected())
        return false;
    // Only a service that runs: starting one on demand could keep the window waiting.
    QDBusConnectionInterface *names = m_bus.interface();
    if (!names || !names->isServiceRegistered(Service).value())
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service,
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop names the sender after the menu entry.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.velmora.Downloader"));
    call << QStringLiteral("velmora-downloader") // application name
         << 0u                                   // replaces no earlier notification
         << QStringLiteral("org.velmora.Downloader") // icon
         << summary << body << QStringList() // no actions
         << hints << -1; // the server's usual time on screen
    return m_bus.send(call);
}
