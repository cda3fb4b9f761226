#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

namespace velmora {

// The shells a completion script is made for.
bool isCompletionShell(const QString &shell);

// A completion script for `shell` (bash or zsh) offering `options` as --help lists them
// (hidden ones left out): a DIR value completes folders, a FILE value files, other values
// nothing, and the arguments after the options are addresses.
QString shellCompletion(const QString &shell, const QList<QCommandLineOption> &options);

} // namespace velmora
