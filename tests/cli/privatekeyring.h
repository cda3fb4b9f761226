#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A desktop keyring of the test's own: a D-Bus session bus and gnome-keyring-daemon's
// Secret Service on it, its login keyring made and unlocked with a known password, its
// files in `folder`. Both programs end with the object.
class PrivateKeyring
{
public:
    explicit PrivateKeyring(const QString &folder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // What a program needs to find this keyring.
    QProcessEnvironment environment() const;

    // Stores `secret` under `label` with the attributes Chromium gives its item.
    void storeSafeStoragePassword(const QString &label, const QString &application, const QString &secret);
    // Locks the login keyring, as the desktop does when the screen locks.
    void lock();

private:
    // Runs `program` with the keyring's environment and `input` on its stdin; throws on failure.
    void run(const QString &program, const QStringList &arguments, const QByteArray &input = {});

    QString m_folder;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};
