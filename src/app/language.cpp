#include "app/language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace velmora {

namespace {

// The translations built into the program.
const char *const ChineseMessages = ":/i18n/velmora-downloader_zh_CN.qm";
const char *const TraditionalChineseMessages = ":/i18n/velmora-downloader_zh_TW.qm";

bool unchosen(const QByteArray &locale)
{
    return locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.")
           || locale.startsWith("POSIX.");
}

} // namespace

Language MessageLanguage(Audience audience, const std::function<QByteArray(const char *)> &variable)
{
    const auto read = [&variable](const char *name) {
        return variable ? variable(name) : qgetenv(name);
    };
    QByteArray locale = read("LC_ALL");
    if (locale.isEmpty())
        locale = read("LC_MESSAGES");
    if (locale.isEmpty())
        locale = read("LANG");
    if (unchosen(locale))
        return audience == Audience::Window ? Language::Chinese : Language::English;
    // LANGUAGE lists languages in order of preference; it counts only beside a real locale.
    const QByteArray preferred = read("LANGUAGE").split(':').constFirst();
    if (!preferred.isEmpty())
        locale = preferred;
    if (!locale.startsWith("zh"))
        return Language::English;
    // zh_TW.UTF-8, zh_HK, zh_MO@euro, zh-Hant-TW, zh_Hant: the region or the script after
    // "zh", before any encoding or modifier.
    const QByteArray rest = locale.mid(2).split('.').constFirst().split('@').constFirst();
    for (const QByteArray &part : rest.split(rest.contains('-') ? '-' : '_')) {
        if (part == "TW" || part == "HK" || part == "MO" || part == "Hant")
            return Language::TraditionalChinese;
    }
    return Language::Chinese;
}

void InstallTranslations(Language language)
{
    auto *app = QCoreApplication::instance();
    if (!app || language == Language::English)
        return;
    auto *messages = new QTranslator(app);
    const char *file = language == Language::Chinese ? ChineseMessages : TraditionalChineseMessages;
    if (messages->load(QString::fromLatin1(file)))
        QCoreApplication::installTranslator(messages);
    else
        delete messages;
}

} // namespace velmora
