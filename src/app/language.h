#pragma once

#include <functional>

#include <QByteArray>

namespace velmora {

// The languages of the program's own messages. The designed texts (status texts,
// captions, "'%s' is not a valid integer value") are the same in both.
enum class Language { Chinese, English };

// Who reads the messages.
enum class Audience {
    Window,       // a Chinese program: no chosen language means Chinese
    CommandLine,  // no chosen language (C, POSIX, unset) means English, as for other tools
};

// The language of the messages for `audience` under the locale variables, read through
// `variable`: LC_ALL, else LC_MESSAGES, else LANG names the locale; a locale other than
// C and POSIX may be overridden by the first entry of LANGUAGE. Chinese when that names
// Chinese (zh, zh_CN.UTF-8, zh_TW, ...); unset, empty, C or POSIX ("C.UTF-8" too) means no
// language was chosen; any other name means English.
Language MessageLanguage(Audience audience,
                         const std::function<QByteArray(const char *)> &variable = nullptr);

// Puts the messages of `language` in place for tr() in this application; needs the
// application object. English is the language the messages are written in.
void InstallTranslations(Language language);

} // namespace velmora
