#pragma once

#include <functional>

#include <QByteArray>

namespace velmora {

// The languages of the program's own messages. The designed texts (status texts,
// captions, "'%s' is not a valid integer value") are the same in all of them.
enum class Language {
    Chinese,            // Simplified Chinese
    TraditionalChinese, // Traditional Chinese as written in Taiwan, read in Hong Kong and Macau too
    English,
};

// Who reads the messages.
enum class Audience {
    Window,       // a Chinese program: no chosen language means Chinese
    CommandLine,  // no chosen language (C, POSIX, unset) means English, as for other tools
};

// The language of the messages for `audience` under the locale variables, read through
// `variable`: LC_ALL, else LC_MESSAGES, else LANG names the locale; a locale other than
// C and POSIX may be overridden by the first entry of LANGUAGE. Traditional Chinese when
// that names Chinese of Taiwan, Hong Kong or Macau (zh_TW, zh_HK.UTF-8, zh_MO) or
// Traditional script (zh_Hant); Chinese for any other Chinese (zh, zh_CN.UTF-8, zh_SG);
// unset, empty, C or POSIX ("C.UTF-8" too) means no language was chosen; any other name
// means English.
Language MessageLanguage(Audience audience,
                         const std::function<QByteArray(const char *)> &variable = nullptr);

// Puts the messages of `language` in place for tr() in this application; needs the
// application object. English is the language the messages are written in.
void InstallTranslations(Language language);

} // namespace velmora
