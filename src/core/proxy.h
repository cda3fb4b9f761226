#pragma once

#include <string>
#include <vector>

namespace velmora {

// The system proxy list for requests to `address` (the tiles' "http://host/..."): the
// desktop's proxy settings (GNOME, KDE, the proxy environment variables, a PAC file when
// libproxy can run one) as libproxy answers for that address; from http_proxy /
// HTTP_PROXY only when built without libproxy. Reduced to "host:port" by
// HttpProxyFromUrl; empty for a direct connection, a proxy the tile requests cannot
// speak, or a lookup that takes longer than two seconds. Never throws.
std::string GetIEProxyString(const std::string &address);

// GetIEProxyString for the picture host of SiteConfig::fromEnvironment().
std::string GetIEProxyString();

// One proxy address, as libproxy or http_proxy gives it, reduced to the "host:port" of an
// HTTP proxy: "http://user:pw@host:port/" and a bare "host:port" give "host:port".
// "direct://", a PAC or WPAD address ("pac+http://...", "wpad://") and proxies of other
// kinds ("socks://", "socks5://", "https://") give "": the tile requests speak plain
// HTTP to their proxy, and a PAC file's web server is no proxy.
std::string HttpProxyFromUrl(const std::string &url);

// libproxy's answer for an address, its proxies in order of preference: the first one
// decides, through HttpProxyFromUrl. An empty answer is a direct connection.
std::string HttpProxyFromAnswer(const std::vector<std::string> &answer);

// "http://user:pw@host:port/" -> "host:port"; "direct://" and empty -> "". Credentials end
// at the last "@" before the address, so they may hold "/", "#", "?" and "@".
std::string ReduceProxyUrl(const std::string &url);

// Host and port for `scheme` from a proxy list ("host:port" or "a=h:p;b=h:p").
// host empty and port 0 mean no proxy. Never throws.
void ParseProxyList(const std::string &list, const std::string &scheme,
                    std::string &host, int &port);

// ParseProxyList over GetIEProxyString(address).
void GetIEProxy(const std::string &scheme, std::string &host, int &port, const std::string &address);

// GetIEProxy for the picture host of SiteConfig::fromEnvironment().
void GetIEProxy(const std::string &scheme, std::string &host, int &port);

} // namespace velmora
