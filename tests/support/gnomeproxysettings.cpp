/*
 * Puts a GSettings keyfile under a fresh temporary config directory and points the environment at
 * it, so that libproxy sees a GNOME desktop whose proxy settings come from that file. m_config is
 * declared before m_env, so the environment is restored before the temporary directory is removed.
 */
#include "support/gnomeproxysettings.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

GnomeProxySettings::GnomeProxySettings(const std::string &keyfile)
{
    // The GLib keyfile backend reads $XDG_CONFIG_HOME/glib-2.0/settings/keyfile.
    const std::filesystem::path folder = std::filesystem::path(m_config.path()) / "glib-2.0" / "settings";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "keyfile");
        out << keyfile;
        if (!out)
            throw std::runtime_error("cannot write the GSettings keyfile in " + folder.string());
    }

    // A deque never moves its existing elements on emplace_back, so each ScopedEnv stays where it
    // was built.
    m_env.emplace_back("GSETTINGS_BACKEND", "keyfile");
    m_env.emplace_back("XDG_CONFIG_HOME", m_config.path());
    m_env.emplace_back("DESKTOP_SESSION", "gnome");
    // Passing std::nullopt removes the variable for the object's life, leaving DESKTOP_SESSION as
    // the only desktop marker.
    m_env.emplace_back("GNOME_DESKTOP_SESSION_ID", std::nullopt);
    m_env.emplace_back("KDE_FULL_SESSION", std::nullopt);
    m_env.emplace_back("PX_CONFIG_ORDER", std::nullopt);
    // Both spellings of each proxy variable are cleared, so no environment proxy can override the
    // GSettings values.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        m_env.emplace_back(name, std::nullopt);
}

std::string GnomeProxySettings::manualHttp(const std::string &host, int port)
{
    return "[system/proxy]\n"
           "mode='manual'\n"
           "ignore-hosts=@as []\n"
           "\n"
           "[system/proxy/http]\n"
           "host='" + host + "'\n"
           "port=" + std::to_string(port) + "\n";
}
