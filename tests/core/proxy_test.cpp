#include "core/proxy.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/freeport.h"
#include "support/gnomeproxysettings.h"
#include "support/scopedenv.h"

using namespace velmora;

TEST(ParseProxyList, WorkedExamples)
{
    struct Row
    {
        const char *list;
        const char *scheme;
        const char *host;
        int port;
    };
    const Row rows[] = {
        {"", "http", "", 0},
        {"relay:3128", "http", "relay", 3128},
        {"http=gate:8080;https=gate:8443", "http", "gate", 8080},
        {"ftp=files:21;http=gate:80", "http", "gate", 80},
        {"http=gate:80;ftp=files:21", "http", "gate", 80},
        {"https=vault:443", "http", "https=vault", 443},
        {"relay", "http", "", 0},
        {"relay:80x", "http", "relay", 0},
        {"http=gate", "http", "", 0},
        // The key is case-sensitive: the whole list splits at its first ":".
        {"HTTP=gate:80", "http", "HTTP=gate", 80},
        // An address instead of host:port splits at the scheme's colon.
        {"http=http://gate:80", "http", "http", 0},
        {"http=gate:8080;https=gate:8443", "https", "gate", 8443},
        {"relay:99999999999", "http", "relay", 0},
        {"relay:", "http", "relay", 0},
        {":3128", "http", "", 3128},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("list \"") + row.list + "\", scheme " + row.scheme);
        std::string host = "stale";
        int port = -7;
        ParseProxyList(row.list, row.scheme, host, port);
        EXPECT_EQ(host, row.host);
        EXPECT_EQ(port, row.port);
    }
}

TEST(ReduceProxyUrl, KeepsHostAndPortOnly)
{
    struct Row
    {
        const char *url;
        const char *reduced;
    };
    const Row rows[] = {
        {"http://user:pw@relay:3128/", "relay:3128"},
        {"http://relay:8080", "relay:8080"},
        {"http://relay:8080/some/path", "relay:8080"},
        {"http://relay:8080?x=1", "relay:8080"},
        {"relay:3128", "relay:3128"},
        {"relay:3128/", "relay:3128"},
        {"http://relay", "relay"},
        {"http://user@relay:1/", "relay:1"},
        {"http://us@er:p@ss@relay:1/", "relay:1"},
        // Credentials are whatever stands before the last "@", "/", "#" and "?" included.
        {"http://us/er:p#w@relay:2/", "relay:2"},
        {"http://user:p/a?s#s@relay:3", "relay:3"},
        {"http://dom\\user:pw/@relay:4/path", "relay:4"},
        {"user:p#w@relay:5", "relay:5"},
        // libproxy hands credentials over escaped.
        {"http://us%2fer:p%23w%40x@relay:6", "relay:6"},
        {" http://relay:3128/\n", "relay:3128"},
        {"direct://", ""},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("url \"") + row.url + "\"");
        EXPECT_EQ(ReduceProxyUrl(row.url), row.reduced);
    }
}

// What the tile requests can use from one proxy address or from libproxy's answer: an
// HTTP proxy as host:port, nothing for anything else.
TEST(HttpProxyFromAnswer, OnlyAnHttpProxyIsAProxy)
{
    struct Row
    {
        const char *name;
        std::vector<std::string> answer;
        const char *proxy;
    };
    const Row rows[] = {
        {"http proxy", {"http://gate.test:3128"}, "gate.test:3128"},
        {"http proxy, scheme in capitals", {"HTTP://gate.test:3128/"}, "gate.test:3128"},
        {"bare host:port", {"gate.test:3128"}, "gate.test:3128"},
        {"credentials with / and #", {"http://us/er:p#w@gate.test:8080"}, "gate.test:8080"},
        {"direct", {"direct://"}, ""},
        {"no answer", {}, ""},
        {"socks", {"socks://gate.test:1080"}, ""},
        {"socks5", {"socks5://gate.test:1080"}, ""},
        {"socks4a", {"socks4a://gate.test:1080"}, ""},
        {"https proxy", {"https://gate.test:3129"}, ""},
        // A PAC or WPAD address names where to find the rules, not a proxy.
        {"pac over http", {"pac+http://pac.test:8000/proxy.pac"}, ""},
        {"pac from a file", {"pac+file:///etc/proxy.pac"}, ""},
        {"wpad", {"wpad://"}, ""},
        // libproxy lists proxies in order of preference; the first decides.
        {"http before direct", {"http://gate.test:3128", "direct://"}, "gate.test:3128"},
        {"direct before http", {"direct://", "http://gate.test:3128"}, ""},
        {"socks before http", {"socks://gate.test:1080", "http://gate.test:3128"}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HttpProxyFromAnswer(row.answer), row.proxy);
        if (row.answer.size() == 1) {
            EXPECT_EQ(HttpProxyFromUrl(row.answer.front()), row.proxy);
        }
    }
}

// libproxy is told to read the environment only, so that a desktop proxy setting of the
// machine running the tests does not leak in; without libproxy the program reads the same
// variables itself. Each row runs once without no_proxy and once with no_proxy=*.
TEST(GetIEProxyString, FromTheEnvironment)
{
    struct Row
    {
        const char *name;
        std::optional<std::string> lower;
        std::optional<std::string> upper;
        const char *expected;
    };
    const std::string deadPac = "pac+http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/proxy.pac";
    const Row rows[] = {
        {"http_proxy with credentials", "http://user:pw@relay.test:3128/", std::nullopt, "relay.test:3128"},
        {"http_proxy with / and # in the credentials", "http://us/er:p#w@relay.test:3128/", std::nullopt,
         "relay.test:3128"},
        {"http_proxy bare", "relay.test:3128", std::nullopt, "relay.test:3128"},
        {"http_proxy before HTTP_PROXY", "http://lower.test:1/", "http://upper.test:2/", "lower.test:1"},
        {"HTTP_PROXY alone", std::nullopt, "http://upper.test:8080", "upper.test:8080"},
        {"empty http_proxy", "", std::nullopt, ""},
        {"none", std::nullopt, std::nullopt, ""},
        {"socks proxy", "socks5://relay.test:1080", std::nullopt, ""},
        {"https proxy", "https://relay.test:3129", std::nullopt, ""},
        {"direct", "direct://", std::nullopt, ""},
        {"PAC address", deadPac, std::nullopt, ""},
    };
    const ScopedEnv configOrder("PX_CONFIG_ORDER", "envvar");
    for (const std::optional<std::string> &noProxy : {std::optional<std::string>(), std::optional<std::string>("*")}) {
        const ScopedEnv lowerNoProxy("no_proxy", noProxy);
        const ScopedEnv upperNoProxy("NO_PROXY", noProxy);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (noProxy ? ", no_proxy=*" : ", no no_proxy"));
            const ScopedEnv lower("http_proxy", row.lower);
            const ScopedEnv upper("HTTP_PROXY", row.upper);
            EXPECT_EQ(GetIEProxyString(), row.expected);
        }
    }
}
TEST(GetIEProxy, HostAndPortOfTheEnvironmentProxy)
{
    const ScopedEnv configOrder("PX_CONFIG_ORDER", "envvar");
    {
        const ScopedEnv lower("http_proxy", "http://relay.test:3128/");
        const ScopedEnv upper("HTTP_PROXY", std::nullopt);
        std::string host;
        int port = 0;
        GetIEProxy("http", host, port);
        EXPECT_EQ(host, "relay.test");
        EXPECT_EQ(port, 3128);
    }
    {
        const ScopedEnv lower("http_proxy", std::nullopt);
        const ScopedEnv upper("HTTP_PROXY", std::nullopt);
        std::string host = "stale";
        int port = 1;
        GetIEProxy("http", host, port);
        EXPECT_EQ(host, "");
        EXPECT_EQ(port, 0);
    }
}

#ifdef VELMORA_HAVE_LIBPROXY

namespace {

// A port on 127.0.0.1 that takes connections (the kernel completes them) and never says
// a word: a PAC file's server that hangs.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_socket, 16) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace

// GNOME's proxy settings, read by libproxy's gsettings plugin from a keyfile backend. The
// proxy variables are set too, to a proxy that must never be chosen while GNOME answers.
TEST(GetIEProxyString, FromGnomeSettings)
{
    struct Row
    {
        const char *name;
        std::string keyfile;
        const char *expected;
    };
    const std::string deadPac = "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/proxy.pac";
    const Row rows[] = {
        {"manual http proxy", GnomeProxySettings::manualHttp("gate.test", 3128), "gate.test:3128"},
        {"manual http proxy with credentials",
         GnomeProxySettings::manualHttp("gate.test", 3128) + "use-authentication=true\n"
                                                              "authentication-user='us/er'\n"
                                                              "authentication-password='p#w@x'\n",
         "gate.test:3128"},
        // GNOME's own default leaves loopback addresses out of the proxy.
        {"manual, the tile host among the ignored hosts",
         "[system/proxy]\nmode='manual'\nignore-hosts=['127.0.0.0/8']\n"
         "[system/proxy/http]\nhost='gate.test'\nport=3128\n",
         ""},
        {"manual socks proxy only", "[system/proxy]\nmode='manual'\n[system/proxy/socks]\nhost='gate.test'\nport=1080\n",
         ""},
        {"mode none", "[system/proxy]\nmode='none'\n", ""},
        {"automatic from a PAC file", "[system/proxy]\nmode='auto'\nautoconfig-url='" + deadPac + "'\n", ""},
    };
    const std::string address = "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/data/magazine/";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const GnomeProxySettings gnome(row.keyfile);
        const ScopedEnv lower("http_proxy", "http://environment.test:1/");
        EXPECT_EQ(GetIEProxyString(address), row.expected)
            << "(is libproxy's gsettings plugin, libproxy1-plugin-gsettings, installed?)";
        std::string host = "stale";
        int port = -1;
        GetIEProxy("http", host, port, address);
        EXPECT_EQ(host + ":" + std::to_string(port),
                  *row.expected ? std::string(row.expected) : std::string(":0"));
    }
}

#endif

#ifdef VELMORA_HAVE_LIBPROXY

// libproxy fetches a PAC file even when it cannot run it, and waits for its server as long
// as the server keeps quiet. The lookup is given up after its budget: no proxy, and the
// download goes on.
TEST(GetIEProxyString, GivesUpOnAPacServerThatNeverAnswers)
{
    // Declared first, closed last: libproxy's abandoned lookup ends when the connection
    // closes, after the environment has been put back.
    const SilentListener pacServer;
    const GnomeProxySettings gnome("[system/proxy]\nmode='auto'\nautoconfig-url='http://127.0.0.1:" +
                                   std::to_string(pacServer.port()) + "/proxy.pac'\n");
    EXPECT_EQ(GetIEProxyString("http://pic.velmora.example/data/magazine/"), "");
}

#endif
