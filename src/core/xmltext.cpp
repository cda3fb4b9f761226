/*
 * Walks the text one UTF-8 character at a time, turning markup characters into references, copying
 * the other allowed characters and dropping the rest; a byte that does not decode is replaced and
 * skipped alone, so decoding resumes at the next byte.
 */
#include "core/xmltext.h"

#include "core/terminaltext.h"

namespace velmora {

std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Char next = DecodeUtf8(text);
        if (next.length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = next.code;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if ((c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == '\t' || c == '\n' || c == '\r')
                out.append(text.substr(0, next.length));
            break;
        }
        text.remove_prefix(next.length);
    }
    return out;
}

} // namespace velmora
