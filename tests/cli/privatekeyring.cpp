#include "privatekeyring.h"

#include <stdexcept>

#include <QDir>

namespace {

const QByteArray LoginPassword = "login-passw0rd";

} // namespace

PrivateKeyring::PrivateKeyring(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(m_folder + QStringLiteral("/run"));
    QFile::setPermissions(m_folder + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    m_bus.start();
    if (!m_bus.waitForStarted())
        throw std::runtime_error("dbus-daemon does not start (package dbus-daemon)");
    while (!m_bus.canReadLine()) {
        if (!m_bus.waitForReadyRead(30000))
            throw std::runtime_error("dbus-daemon printed no address");
    }
    m_address = QString::fromLocal8Bit(m_bus.readLine().trimmed());

    // --unlock reads the login keyring's password from stdin and makes the keyring with it.
    m_keyring.setProcessEnvironment(environment());
    m_keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
    m_keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    m_keyring.start();
    if (!m_keyring.waitForStarted())
        throw std::runtime_error("gnome-keyring-daemon does not start (package gnome-keyring)");
    m_keyring.write(LoginPassword);
    m_keyring.closeWriteChannel();
    // Ready once it owns the Secret Service's name on the bus.
    if (m_keyring.waitForFinished(0) || m_keyring.state() != QProcess::Running)
        throw std::runtime_error("gnome-keyring-daemon ended: " + m_keyring.readAllStandardError().toStdString());
    run(QStringLiteral("gdbus"), {QStringLiteral("wait"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                                  QStringLiteral("60"), QStringLiteral("org.freedesktop.secrets")});
}

PrivateKeyring::~PrivateKeyring()
{
    m_keyring.terminate();
    m_keyring.waitForFinished();
    m_bus.terminate();
    m_bus.waitForFinished();
}

QProcessEnvironment PrivateKeyring::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder + QStringLiteral("/run"));
    env.insert(QStringLiteral("HOME"), m_folder);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

void PrivateKeyring::storeSafeStoragePassword(const QString &label, const QString &application, const QString &secret)
{
    run(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=") + label, QStringLiteral("xdg:schema"),
         QStringLiteral("chrome_libsecret_os_crypt_password_v2"), QStringLiteral("application"), application},
        secret.toUtf8());
}

void PrivateKeyring::lock()
{
    run(QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
         QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
         QStringLiteral("org.freedesktop.Secret.Service.Lock"),
         QStringLiteral("['/org/freedesktop/secrets/collection/login']")});
}

void PrivateKeyring::run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw std::runtime_error(program.toStdString() + " does not start");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " " + arguments.join(QLatin1Char(' ')).toStdString()
                                 + " failed: " + process.readAllStandardError().toStdString());
}
