#pragma once

#include <string>

#include "support/tempdir.h"

// A CA of the test's own and server certificates it signs, made with the openssl command
// in a temporary folder (EC P-256 keys, so that making them takes milliseconds). Every
// server certificate shares one key.
class TestCertificates
{
public:
    // Makes the CA and the server key. Throws std::runtime_error with openssl's output
    // when a step fails.
    TestCertificates();

    // The CA's certificate, PEM.
    std::string caFile() const { return m_dir.file("ca.pem"); }
    // The key of every server certificate, PEM.
    std::string keyFile() const { return m_dir.file("server.key"); }

    // A server certificate signed by the CA for `altNames` (subjectAltName, such as
    // "IP:127.0.0.1,DNS:localhost"), valid from now for a day, or one that expired a day
    // ago. Returns its file, named `name`.
    std::string serverCertificate(const std::string &name, const std::string &altNames, bool expired = false) const;

    // A certificate for the same names signed by itself: an issuer nobody trusts.
    std::string selfSignedCertificate(const std::string &name, const std::string &altNames) const;

private:
    TempDir m_dir;
};
