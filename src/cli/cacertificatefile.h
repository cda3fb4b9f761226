#pragma once

#include <QCoreApplication>
#include <QString>

namespace velmora {

// The --ca-certificate file, looked at before any request trusts it.
class CaCertificateFile
{
    Q_DECLARE_TR_FUNCTIONS(velmora::CaCertificateFile)

public:
    // Checks that `path` is a readable PEM file of at least one certificate, each of which
    // OpenSSL can read. Returns an empty string, or the message naming the file and what
    // is wrong with it.
    static QString check(const QString &path);

    // The line --no-check-certificate prints on every run.
    static QString noCheckWarning();
};

} // namespace velmora
