#pragma once

#include <deque>
#include <string>

#include "support/scopedenv.h"
#include "support/tempdir.h"

// A GNOME session's proxy settings for the life of the object: org.gnome.system.proxy
// in a GSettings keyfile backend under a temporary XDG_CONFIG_HOME, and the environment
// by which libproxy takes the desktop for GNOME (its gsettings plugin then reads them).
// The proxy variables and other desktops' markers are removed meanwhile, so that only
// these settings speak. Only for the test's own thread: the environment is shared.
class GnomeProxySettings
{
public:
    // `keyfile` is the text of the keyfile, groups named after the schema paths:
    //   [system/proxy]          mode='manual'  ignore-hosts=@as []
    //   [system/proxy/http]     host='127.0.0.1'  port=3128
    explicit GnomeProxySettings(const std::string &keyfile);

    // A manual HTTP proxy at host:port for every address, local ones included.
    static std::string manualHttp(const std::string &host, int port);

private:
    TempDir m_config;
    std::deque<ScopedEnv> m_env;
};
