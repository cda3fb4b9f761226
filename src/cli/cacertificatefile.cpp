#include "cli/cacertificatefile.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {

// Far above any bundle of CA certificates (the system's is some 200 KiB).
constexpr qint64 MaxCaFileBytes = 16 * 1024 * 1024;

struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

struct InfoListDeleter
{
    void operator()(STACK_OF(X509_INFO) *list) const { sk_X509_INFO_pop_free(list, X509_INFO_free); }
};

// OpenSSL's words for the first error it queued, and the queue emptied.
QString openSslReason()
{
    const unsigned long code = ERR_peek_last_error();
    char text[256] = {};
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return QString::fromUtf8(text);
}

} // namespace

QString CaCertificateFile::check(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        return tr("cannot read the CA certificate file \"%1\": it is a folder").arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("cannot read the CA certificate file \"%1\": %2").arg(path, file.errorString());
    if (file.size() > MaxCaFileBytes)
        return tr("the CA certificate file \"%1\" is larger than 16 MiB").arg(path);
    const QByteArray content = file.readAll();

    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(content.constData(), static_cast<int>(content.size())));
    if (!bio)
        return tr("cannot read the CA certificate file \"%1\": %2").arg(path, openSslReason());
    ERR_clear_error();
    std::unique_ptr<STACK_OF(X509_INFO), InfoListDeleter> items(
        PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
    if (!items)
        return tr("the CA certificate file \"%1\" is not a PEM file of certificates (%2)").arg(path, openSslReason());
    int certificates = 0;
    for (int i = 0; i < sk_X509_INFO_num(items.get()); ++i) {
        if (sk_X509_INFO_value(items.get(), i)->x509)
            ++certificates;
    }
    ERR_clear_error();
    if (certificates == 0)
        return tr("the CA certificate file \"%1\" holds no certificate (PEM, "
                  "\"-----BEGIN CERTIFICATE-----\")")
            .arg(path);
    return {};
}

QString CaCertificateFile::noCheckWarning()
{
    return tr("warning: --no-check-certificate: the certificates of HTTPS sites are not checked, "
              "so anyone between here and the site can read and change what is fetched");
}

} // namespace velmora
