#pragma once

#include <string>
#include <string_view>

namespace velmora {

// `text` as XML character data or attribute value: markup characters as references, and
// only characters XML 1.0 allows (tab, line ends, U+0020-U+D7FF, U+E000-U+FFFD, U+10000
// up): other controls are left out, and bytes that are not UTF-8 become U+FFFD.
std::string EscapeXml(std::string_view text);

} // namespace velmora
