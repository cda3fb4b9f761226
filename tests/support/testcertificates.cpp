/*
 * Builds a test certificate authority and server certificates by running the openssl command into
 * a temporary folder. The constructor must run first: it makes the CA key and certificate and one
 * server key with its signing request, and every later certificate is made from that request or
 * that key, so they all share it. serverCertificate writes an extension file for each name and
 * signs the request with the CA, while selfSignedCertificate signs the same key with itself.
 */
#include "support/testcertificates.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/command.h"

namespace {

// Takes the arguments by value, so putting the program name in front leaves the caller's vector as
// it was; a nonzero exit throws with the whole command line, joined by spaces, and openssl's
// output.
void openssl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "openssl");
    const CommandResult result = runCommand(arguments);
    if (result.exitCode != 0) {
        std::string line;
        for (const std::string &argument : arguments)
            line += argument + " ";
        throw std::runtime_error(line + "failed (is the openssl package installed?): " + result.output);
    }
}

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    // The stream is checked after the write, so both a file that cannot be opened and a failed
    // write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// -nodes stores the key unencrypted, so no passphrase is asked for at any step.
const std::vector<std::string> EcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

TestCertificates::TestCertificates()
{
    std::vector<std::string> ca = {"req", "-x509"};
    ca.insert(ca.end(), EcKey.begin(), EcKey.end());
    ca.insert(ca.end(), {"-keyout", m_dir.file("ca.key"), "-out", caFile(), "-days", "2", "-subj",
                         "/CN=Velmora Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                         "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    openssl(ca);
    std::vector<std::string> request = {"req"};
    request.insert(request.end(), EcKey.begin(), EcKey.end());
    request.insert(request.end(), {"-keyout", keyFile(), "-out", m_dir.file("server.csr"), "-subj", "/CN=velmora test site"});
    openssl(request);
}

std::string TestCertificates::serverCertificate(const std::string &name, const std::string &altNames,
                                                bool expired) const
{
    // Using a name again overwrites both its extension file and its certificate.
    const std::string extensions = m_dir.file(name + ".ext");
    writeText(extensions, "subjectAltName=" + altNames + "\nextendedKeyUsage=serverAuth\n");
    const std::string file = m_dir.file(name);
    // -days -1: valid until a day before it was made, so expired from the start.
    openssl({"x509", "-req", "-in", m_dir.file("server.csr"), "-CA", caFile(), "-CAkey", m_dir.file("ca.key"),
             "-CAcreateserial", "-out", file, "-days", expired ? "-1" : "1", "-extfile", extensions});
    return file;
}

std::string TestCertificates::selfSignedCertificate(const std::string &name, const std::string &altNames) const
{
    const std::string file = m_dir.file(name);
    openssl({"req", "-x509", "-key", keyFile(), "-out", file, "-days", "1", "-subj", "/CN=velmora test site",
             "-addext", "subjectAltName=" + altNames});
    return file;
}
