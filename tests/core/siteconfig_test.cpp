#include "core/siteconfig.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Sets or clears the two host variables for one test and puts back what was there.
class SiteEnvironment : public ::testing::Test
{
protected:
    static constexpr const char *Names[] = {"VELMORA_MAIN_HOST", "VELMORA_PICTURE_HOST"};

    SiteEnvironment()
    {
        for (int i = 0; i < 2; ++i)
            if (const char *value = std::getenv(Names[i]))
                m_saved[i] = value;
    }

    ~SiteEnvironment() override
    {
        for (int i = 0; i < 2; ++i)
            set(Names[i], m_saved[i]);
    }

    static void set(const char *name, const std::optional<std::string> &value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> m_saved[2];
};

} // namespace

TEST_F(SiteEnvironment, HostsFromTheEnvironment)
{
    struct Row
    {
        const char *name;
        std::optional<std::string> mainHost;
        std::optional<std::string> pictureHost;
        const char *expectedMain;
        const char *expectedPicture;
    };
    const Row rows[] = {
        {"unset", std::nullopt, std::nullopt, "www.velmora.example", "pic.velmora.example"},
        {"empty", "", "", "www.velmora.example", "pic.velmora.example"},
        {"both set", "127.0.0.1:8080", "127.0.0.1:8081", "127.0.0.1:8080", "127.0.0.1:8081"},
        {"main only", "localhost:9000", std::nullopt, "localhost:9000", "pic.velmora.example"},
        {"picture only", "", "localhost:9001", "www.velmora.example", "localhost:9001"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        set("VELMORA_MAIN_HOST", row.mainHost);
        set("VELMORA_PICTURE_HOST", row.pictureHost);
        const SiteConfig config = SiteConfig::fromEnvironment();
        EXPECT_EQ(config.mainHost, row.expectedMain);
        EXPECT_EQ(config.pictureHost, row.expectedPicture);
    }
}

TEST(SiteConfig, Addresses)
{
    SiteConfig config;
    config.mainHost = "127.0.0.1:8080";
    config.pictureHost = "127.0.0.1:8081";
    EXPECT_EQ(config.picturePrefix(), "http://127.0.0.1:8081/data/magazine");
    EXPECT_EQ(config.pageLayoutUrl(), "http://127.0.0.1:8080/magazine/reader/ajaxOriginalPage/");
    EXPECT_EQ(config.defaultReaderUrl(), "http://127.0.0.1:8080/magazine/reader_547882.html");

    const SiteConfig defaults;
    EXPECT_EQ(defaults.picturePrefix(), "http://pic.velmora.example/data/magazine");
    EXPECT_EQ(defaults.pageLayoutUrl(), "http://www.velmora.example/magazine/reader/ajaxOriginalPage/");
}

TEST(SiteConfig, HttpsAddresses)
{
    SiteConfig config;
    config.mainHost = "127.0.0.1:8080";
    config.pictureHost = "127.0.0.1:8081";
    EXPECT_EQ(config.pageLayoutUrl("https"), "https://127.0.0.1:8080/magazine/reader/ajaxOriginalPage/");
    EXPECT_EQ(config.picturePrefix("https"), "https://127.0.0.1:8081/data/magazine");
    EXPECT_EQ(config.picturePrefixes("https"),
              (std::vector<std::string>{"https://127.0.0.1:8081/data/magazine", "http://127.0.0.1:8081/data/magazine"}));
    EXPECT_EQ(config.picturePrefixes("http"),
              (std::vector<std::string>{"http://127.0.0.1:8081/data/magazine", "https://127.0.0.1:8081/data/magazine"}));
}

// The scheme the site is spoken to with follows the address given; the host part decides
// whether the tiles come from another host.
TEST(SiteConfig, SchemeAndHostOfAnAddress)
{
    struct Row
    {
        const char *address;
        const char *scheme;
        const char *authority;
    };
    const Row rows[] = {
        {"http://www.velmora.example/magazine/reader_547882.html", "http", "www.velmora.example"},
        {"https://www.velmora.example/magazine/reader_547882.html", "https", "www.velmora.example"},
        {"  HTTPS://WWW.velmora.example:8443/x\r\n", "https", "www.velmora.example:8443"},
        {"https://pic.example?x=/y", "https", "pic.example"},
        {"https:/www.velmora.example/", "http", ""},
        {"httpss://x/", "http", "x"},
        {"www.velmora.example/reader_1.html", "http", ""},
        {"", "http", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(UrlScheme(row.address), row.scheme);
        EXPECT_EQ(UrlAuthority(row.address), row.authority);
    }
}
