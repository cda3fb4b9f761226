#include "core/proxy.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#ifdef VELMORA_HAVE_LIBPROXY
#include <proxy.h>
#endif

#include "core/naming.h"
#include "core/siteconfig.h"
#include "core/text.h"

namespace velmora {

namespace {

#ifdef VELMORA_HAVE_LIBPROXY

struct FactoryDeleter
{
    void operator()(pxProxyFactory *factory) const { px_proxy_factory_free(factory); }
};
using ProxyFactory = std::unique_ptr<pxProxyFactory, FactoryDeleter>;

struct ProxyListDeleter
{
    void operator()(char **proxies) const { px_proxy_factory_free_proxies(proxies); }
};
using ProxyList = std::unique_ptr<char *, ProxyListDeleter>;

// How long the desktop's proxy settings may take to answer. libproxy may run a PAC
// script or ask WPAD on the network, which can take far longer than a button press may.
constexpr std::chrono::milliseconds libproxyBudget{2000};

// libproxy's answer for `address`: a PAC script or the desktop's list of hosts to reach
// directly decide for the host the requests go to.
std::string askLibproxy(const std::string &address)
{
    ProxyFactory factory(px_proxy_factory_new());
    if (!factory)
        return {};
    ProxyList proxies(px_proxy_factory_get_proxies(factory.get(), address.c_str()));
    std::vector<std::string> answer;
    for (char **proxy = proxies.get(); proxy && *proxy; ++proxy)
        answer.emplace_back(*proxy);
    return HttpProxyFromAnswer(answer);
}

// askLibproxy() on a helper thread, given up on after libproxyBudget. An overrunning
// lookup is left to finish on its own; its answer is then dropped.
std::string libproxyWithinBudget(const std::string &address)
{
    auto promise = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = promise->get_future();
    std::thread([promise, address] {
        try {
            promise->set_value(askLibproxy(address));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    }).detach();
    if (answer.wait_for(libproxyBudget) != std::future_status::ready)
        return {};
    return answer.get();
}

#else

std::string environmentProxy()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return HttpProxyFromUrl(value);
    }
    return {};
}

#endif

} // namespace

std::string GetIEProxyString(const std::string &address)
{
    try {
#ifdef VELMORA_HAVE_LIBPROXY
        // libproxy reads the proxy variables itself, below the desktop's settings; its
        // answer stands, a direct one included.
        return libproxyWithinBudget(address);
#else
        (void)address;
        return environmentProxy();
#endif
    } catch (...) {
        return {};
    }
}

std::string GetIEProxyString()
{
    try {
        return GetIEProxyString(SiteConfig::fromEnvironment().picturePrefix() + "/");
    } catch (...) {
        return {};
    }
}

std::string HttpProxyFromUrl(const std::string &url)
{
    const std::string trimmed = Trim(url);
    if (const auto scheme = trimmed.find("://"); scheme != std::string::npos) {
        std::string name = trimmed.substr(0, scheme);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name != "http")
            return {};
    }
    return ReduceProxyUrl(trimmed);
}

std::string HttpProxyFromAnswer(const std::vector<std::string> &answer)
{
    return answer.empty() ? std::string() : HttpProxyFromUrl(answer.front());
}

std::string ReduceProxyUrl(const std::string &url)
{
    const std::string trimmed = Trim(url);
    std::string_view text = trimmed;

    if (const auto scheme = text.find("://"); scheme != std::string_view::npos)
        text.remove_prefix(scheme + 3);
    // Credentials typed into a proxy setting are seldom escaped, so a password may hold
    // "/", "#" or "@": the address starts after the last "@".
    if (const auto credentials = text.rfind('@'); credentials != std::string_view::npos)
        text.remove_prefix(credentials + 1);
    if (const auto path = text.find_first_of("/?#"); path != std::string_view::npos)
        text = text.substr(0, path);
    return std::string(text);
}

void ParseProxyList(const std::string &list, const std::string &scheme, std::string &host, int &port)
{
    host.clear();
    port = 0;
    try {
        if (list.empty())
            return;

        // "http=gate:8080;https=gate:8443" gives the entry of the scheme; a list without
        // one (a single "host:port" among them) is taken whole.
        const std::string key = scheme + "=";
        std::string value;
        if (const auto at = list.find(key); at != std::string::npos) {
            const auto start = at + key.size();
            const auto end = list.find(';', start);
            value = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        } else {
            value = list;
        }

        const auto colon = value.find(':');
        if (colon == std::string::npos)
            return;
        try {
            port = StrToInt(value.substr(colon + 1));
        } catch (const std::exception &) {
            port = 0;
        }
        host = value.substr(0, colon);
    } catch (...) {
        host.clear();
        port = 0;
    }
}

void GetIEProxy(const std::string &scheme, std::string &host, int &port, const std::string &address)
{
    ParseProxyList(GetIEProxyString(address), scheme, host, port);
}

void GetIEProxy(const std::string &scheme, std::string &host, int &port)
{
    ParseProxyList(GetIEProxyString(), scheme, host, port);
}

} // namespace velmora
