#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The configuration file: options one a line, as on the command line, read before the
// command line so that the command line's own options win.
class ConfigFile
{
    Q_DECLARE_TR_FUNCTIONS(velmora::ConfigFile)

public:
    // $XDG_CONFIG_HOME/velmora-downloader/config, or ~/.config/velmora-downloader/config
    // when XDG_CONFIG_HOME is not set (or not an absolute path).
    static QString defaultPath();

    // The arguments the lines of `path` stand for, in order. A line is blank, a #
    // comment, or one option of `allowed` with its value: "--name VALUE", "--name=VALUE",
    // "-o VALUE" or the option alone; the value is the rest of the line, one pair of
    // quotes around it taken off and a leading ~/ standing for the home folder. A missing
    // file is no error unless `required`. On a line that is no such option, or a file
    // that cannot be read, returns false with `error` naming the file and the line. The
    // file can run commands (--exec), so one that another user owns, or that group or
    // others may write to, is refused likewise, `error` naming it and its mode.
    static bool read(const QString &path, const QList<QCommandLineOption> &allowed, bool required,
                     QStringList &arguments, QString &error);
};

} // namespace velmora
