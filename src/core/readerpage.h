#pragma once

#include <string>
#include <vector>

namespace velmora {

// Rules that read an issue's reader page. The page text is GBK, prepared by
// NormaliseLines and Utf8ToGbk. Each rule finds a fixed marker and cuts a fixed window.

// The title before the site's name, with & / | \ ( ) < > * ? made "_" and ":" made "-"
// (whole GBK characters only); `previousTitle` when the page has no "<title>". Not trimmed.
std::string ParseTitle(const std::string &page, const std::string &previousTitle);

// The (trimmed) title with every control character, C0 and DEL, made "_" so that no
// name made from it can steer a terminal. Characters GBK lacks, such as the C1 controls
// and the bidirectional overrides, are "?" in GBK already and so "_" by ParseTitle. A
// control byte after a lead byte is made "_" with the lead byte.
std::string HarmlessTitle(const std::string &title);
// The title as the page shows it, for people and library programs rather than file
// names: the text of "<title>" before the site's name, without the separator before it
// (" - ", "_", "|"), character references decoded, trimmed; UTF-8. Empty without a title.
std::string ParseShownTitle(const std::string &page);

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and numeric references
// ("&#40;", "&#x28;") of UTF-8 text decoded; anything else is left as it is.
std::string DecodeCharacterReferences(const std::string &text);

// The trimmed text in the 10 bytes after <b id="totalpage"> up to the first "<".
std::string ParsePageCount(const std::string &page);

// The picture base address, ending with "/": the 300-byte window that starts at
// `picturePrefix`, cut before "/b_thumb/0001.". Throws Error when it comes out empty,
// and the same Error when the page does not hold `picturePrefix` at all.
std::string ParsePicBaseUrl(const std::string &page, const std::string &picturePrefix);
// The same at whichever of `picturePrefixes` (one host under "http://" and "https://")
// stands first in the page; the Error names the first prefix when the page holds none.
std::string ParsePicBaseUrl(const std::string &page, const std::vector<std::string> &picturePrefixes);

// The item identifier: the trimmed address after its first "_" and before the next ".".
std::string ParseItemId(const std::string &readerAddress);

// The magazine identifier: between the first two double quotes in the 50 bytes that
// start one byte after "magazine_id", before the first "/" there.
std::string ParseMagazineId(const std::string &page);

// The site's name as it stands in page titles, in GBK.
std::string SiteNameGbk();

} // namespace velmora
