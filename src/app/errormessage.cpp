/*
 * Turns a thrown error into the message shown to the user. An Error's text is built from its
 * parts, starting with the innermost. Each part's pattern is translated unless its kind has fixed
 * text.
 */
#include "app/errormessage.h"

#include <QCoreApplication>

namespace velmora {

QString ErrorMessage(const Error &error)
{
    // Innermost first: each step's text takes what went wrong inside it as %0.
    std::string text;
    const std::vector<ErrorPart> &parts = error.parts();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const char *source = ErrorText(part->kind);
        const std::string pattern = IsFixedErrorText(part->kind)
                                        ? std::string(source)
                                        : QCoreApplication::translate("velmora::Error", source).toStdString();
        text = FillErrorText(pattern, part->values, text);
    }
    return QString::fromStdString(text);
}

QString ErrorMessage(const std::exception &error)
{
    // Only an Error carries kinds to translate. Any other exception is shown by its own what()
    // text, read as UTF-8.
    if (const auto *ours = dynamic_cast<const Error *>(&error))
        return ErrorMessage(*ours);
    return QString::fromUtf8(error.what());
}

} // namespace velmora
