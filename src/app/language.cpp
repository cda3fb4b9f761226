#include "app/language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace velmora {

namespace {

// The translations built into the program.
const char *const ChineseMessages = ":/i18n/velmora-downloader_zh_CN.qm";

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
    return locale.startsWith("zh") ? Language::Chinese : Language::English;
}

void InstallTranslations(Language language)
{
    auto *app = QCoreApplication::instance();
    if (!app || language != Language::Chinese)
        return;
    auto *messages = new QTranslator(app);
    if (messages->load(QString::fromLatin1(ChineseMessages)))
        QCoreApplication::installTranslator(messages);
    else
        delete messages;
}

} // namespace velmora
