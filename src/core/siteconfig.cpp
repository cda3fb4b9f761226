#include "core/siteconfig.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/text.h"

namespace velmora {

namespace {

void overrideFromEnvironment(std::string &value, const char *name)
{
    // An unset or empty variable keeps the default, so VELMORA_MAIN_HOST= cannot blank the host.
    const char *text = std::getenv(name);
    if (text && *text)
        value = text;
}

} // namespace

SiteConfig SiteConfig::fromEnvironment()
{
    SiteConfig config;
    overrideFromEnvironment(config.mainHost, "VELMORA_MAIN_HOST");
    overrideFromEnvironment(config.pictureHost, "VELMORA_PICTURE_HOST");
    return config;
}

std::string SiteConfig::picturePrefix(const std::string &scheme) const
{
    return scheme + "://" + pictureHost + "/data/magazine";
}

std::vector<std::string> SiteConfig::picturePrefixes(const std::string &scheme) const
{
    // Any scheme other than "https" gets "https" as its partner, so picturePrefixes("ftp") gives
    // the ftp prefix, then the https one.
    const std::string other = scheme == "https" ? "http" : "https";
    return {picturePrefix(scheme), picturePrefix(other)};
}

std::string SiteConfig::pageLayoutUrl(const std::string &scheme) const
{
    return scheme + "://" + mainHost + "/magazine/reader/ajaxOriginalPage/";
}

std::string SiteConfig::defaultReaderUrl() const
{
    return "http://" + mainHost + "/magazine/reader_547882.html";
}

std::string UrlScheme(const std::string &address)
{
    constexpr std::string_view Secure = "https://";
    const std::string trimmed = Trim(address);
    if (trimmed.size() < Secure.size())
        return "http";
    for (std::size_t i = 0; i < Secure.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(trimmed[i])) != Secure[i])
            return "http";
    }
    return "https";
}

std::string UrlAuthority(const std::string &address)
{
    const std::string trimmed = Trim(address);
    const std::size_t start = trimmed.find("://");
    if (start == std::string::npos)
        return {};
    const std::size_t end = trimmed.find_first_of("/?#", start + 3);
    std::string authority = trimmed.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
    for (char &c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

} // namespace velmora
