#pragma once

#include <string>
#include <vector>

namespace velmora {

// Where the reading site lives. Both hosts are `host` or `host:port`; the environment
// variables VELMORA_MAIN_HOST and VELMORA_PICTURE_HOST override the built-in ones.
struct SiteConfig
{
    std::string mainHost = "www.velmora.example";
    std::string pictureHost = "pic.velmora.example";

    static SiteConfig fromEnvironment();

    // scheme + "://" + picture host + "/data/magazine"
    std::string picturePrefix(const std::string &scheme = "http") const;
    // The picture prefixes of both schemes, `scheme`'s first: a reader page may give its
    // picture address under either.
    std::vector<std::string> picturePrefixes(const std::string &scheme) const;
    // scheme + "://" + main host + "/magazine/reader/ajaxOriginalPage/"
    std::string pageLayoutUrl(const std::string &scheme = "http") const;
    // "http://" + main host + "/magazine/reader_547882.html": the address box's default.
    std::string defaultReaderUrl() const;
};

// "https" for an address that begins with "https://" (in any case, after blanks),
// otherwise "http": the scheme the site is spoken to with.
std::string UrlScheme(const std::string &address);

// The host[:port] of `address` (after its "scheme://", before the next "/", "?" or "#"),
// in lower case; empty when it has no "://".
std::string UrlAuthority(const std::string &address);

} // namespace velmora
