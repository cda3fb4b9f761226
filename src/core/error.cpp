/*
 * Turns an ErrorKind and its values into English text, and builds an Error's message from the
 * inside out. ErrorText gives each kind a template with %1..%9 for its values and %0 for the inner
 * text. FillErrorText fills one template in a single pass. The Error constructor fills the
 * innermost kind with an empty %0. Each later wrapIn puts the step's template around the text
 * built so far, so steps must be wrapped from the innermost outward.
 */
#include "core/error.h"

// Marks a text for the translators: the message tools collect it under `context`, the
// front-ends look its translation up by the English text. Nothing here depends on them.
#define VELMORA_ERROR_TEXT(context, text) text

namespace velmora {

// A switch over every kind. Texts wrapped in VELMORA_ERROR_TEXT are collected for translation, and
// bare literals are not. IsFixedErrorText must name exactly the kinds returned as bare literals.
const char *ErrorText(ErrorKind kind)
{
    switch (kind) {
    // Reason passes the other party's words through untouched, as its single value.
    case ErrorKind::Reason: return "%1";
    case ErrorKind::FetchingUrl: return VELMORA_ERROR_TEXT("velmora::Error", "while fetching %1: %0");
    case ErrorKind::AskingForLayout:
        return VELMORA_ERROR_TEXT("velmora::Error", "while asking %1 for the page layout: %0");
    case ErrorKind::ConnectingTo: return VELMORA_ERROR_TEXT("velmora::Error", "while connecting to %1: %0");
    case ErrorKind::FetchingTile: return VELMORA_ERROR_TEXT("velmora::Error", "while fetching tile %1: %0");
    case ErrorKind::StitchingPage: return VELMORA_ERROR_TEXT("velmora::Error", "while stitching page %1: %0");
    case ErrorKind::DownloadStopped:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "the download has stopped: the folder \"%1\" does not take the tiles (%0)");
    case ErrorKind::AssemblyStopped:
        return VELMORA_ERROR_TEXT(
            "velmora::Error", "the assembly has stopped: the folder \"%1\" does not take the page images (%0)");
    case ErrorKind::IncompleteJpeg:
        return VELMORA_ERROR_TEXT("velmora::Error", "the answer is not a complete JPEG image: %0");
    case ErrorKind::StartingNetwork:
        return VELMORA_ERROR_TEXT("velmora::Error", "while starting the network library: %1");
    case ErrorKind::NoRequest:
        return VELMORA_ERROR_TEXT("velmora::Error", "the network library could not create a request");
    case ErrorKind::RequestNotPrepared:
        return VELMORA_ERROR_TEXT("velmora::Error", "the request could not be prepared (%1)");
    case ErrorKind::NoMemoryForHeaders:
        return VELMORA_ERROR_TEXT("velmora::Error", "out of memory for the request headers");
    case ErrorKind::TooSlow: return VELMORA_ERROR_TEXT("velmora::Error", "too slow: less than %1 arrived in %2");
    case ErrorKind::TooSlowFrom:
        return VELMORA_ERROR_TEXT("velmora::Error", "too slow: less than %1 arrived from %2 in %3");
    case ErrorKind::TransferStopped: return VELMORA_ERROR_TEXT("velmora::Error", "stopped");
    case ErrorKind::AnswerTooLarge: return VELMORA_ERROR_TEXT("velmora::Error", "the answer is larger than %1 bytes");
    case ErrorKind::OnlyHttp: return VELMORA_ERROR_TEXT("velmora::Error", "only http and https addresses are fetched");
    case ErrorKind::HttpStatus: return VELMORA_ERROR_TEXT("velmora::Error", "HTTP %1");
    case ErrorKind::NoStartMarker:
        return VELMORA_ERROR_TEXT("velmora::Error", "it does not start with a JPEG start marker");
    case ErrorKind::NoEndMarker: return VELMORA_ERROR_TEXT("velmora::Error", "it has no JPEG end marker (cut short)");
    case ErrorKind::UnreadableHeader: return VELMORA_ERROR_TEXT("velmora::Error", "its JPEG header cannot be read (%1)");
    case ErrorKind::CertificateExpired:
        return VELMORA_ERROR_TEXT("velmora::Error", "the site's certificate has expired (%1)");
    case ErrorKind::CertificateNotYetValid:
        return VELMORA_ERROR_TEXT("velmora::Error", "the site's certificate is not valid yet (%1)");
    case ErrorKind::CertificateWrongHost:
        return VELMORA_ERROR_TEXT("velmora::Error", "the site's certificate is for another host name than %1 (%2)");
    case ErrorKind::CertificateUnknownIssuer:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "the site's certificate comes from an unknown issuer, a CA not trusted here "
                                  "(%1); --ca-certificate FILE adds a CA to trust");
    case ErrorKind::CertificateRefused:
        return VELMORA_ERROR_TEXT("velmora::Error", "the site's certificate is refused (%1)");
    case ErrorKind::CaCertificatesUnreadable:
        return VELMORA_ERROR_TEXT("velmora::Error", "the CA certificates to check the site with cannot be read (%1)");
    case ErrorKind::CannotWriteFile: return VELMORA_ERROR_TEXT("velmora::Error", "cannot write file \"%1\": %2");
    // The designed texts, the same in every language.
    case ErrorKind::CannotOpenFile: return "Cannot open file \"%1\". %2";
    case ErrorKind::NotAnInteger: return "'%1' is not a valid integer value";
    case ErrorKind::PreparingConversion:
        return VELMORA_ERROR_TEXT("velmora::Error", "while preparing the conversion from %1 to %2: %3");
    case ErrorKind::Converting: return VELMORA_ERROR_TEXT("velmora::Error", "while converting %1: %2");
    case ErrorKind::PropertyBelowMinimum:
        return VELMORA_ERROR_TEXT("velmora::Error", "Property value out of range: maximum %1 is below the minimum %2");
    case ErrorKind::PropertyAboveMaximum:
        return VELMORA_ERROR_TEXT("velmora::Error", "Property value out of range: minimum %1 is above the maximum %2");
    case ErrorKind::NoPictureAddress:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "the reader page holds no picture address (\"%1\" within %2 bytes of \"%3\")");
    case ErrorKind::LayoutNotJson: return VELMORA_ERROR_TEXT("velmora::Error", "the page-layout answer is not JSON (%1)");
    case ErrorKind::LayoutNotObject:
        return VELMORA_ERROR_TEXT("velmora::Error", "the page-layout answer is not a JSON object but %1");
    case ErrorKind::LayoutArrayMissing:
        return VELMORA_ERROR_TEXT("velmora::Error", "the page-layout answer has no array \"%1\" (the member is missing)");
    case ErrorKind::LayoutArrayWrongKind:
        return VELMORA_ERROR_TEXT("velmora::Error", "the page-layout answer has no array \"%1\" (the member is %2)");
    case ErrorKind::UnsupportedTileCount:
        return VELMORA_ERROR_TEXT(
            "velmora::Error",
            "the site reports %1 tiles per page; only issues of 12 to 18 tiles per page can be downloaded");
    case ErrorKind::PageNotOnDiskAfterSave:
        return VELMORA_ERROR_TEXT("velmora::Error", "page image %1 is not on disk after saving it");
    case ErrorKind::NoDecompressor: return VELMORA_ERROR_TEXT("velmora::Error", "cannot create a JPEG decompressor (%1)");
    case ErrorKind::NoCompressor: return VELMORA_ERROR_TEXT("velmora::Error", "cannot create a JPEG compressor (%1)");
    case ErrorKind::TileUnreadable: return VELMORA_ERROR_TEXT("velmora::Error", "cannot read tile %1");
    case ErrorKind::TileUnreadableBecause: return VELMORA_ERROR_TEXT("velmora::Error", "cannot read tile %1 (%2)");
    case ErrorKind::TileTooLarge:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot read tile %1 (%2 bytes do not fit in memory)");
    case ErrorKind::TileNotJpeg: return VELMORA_ERROR_TEXT("velmora::Error", "tile %1 is not a readable JPEG (%2)");
    case ErrorKind::TileNoPixels: return VELMORA_ERROR_TEXT("velmora::Error", "tile %1 is not a readable JPEG (no pixels)");
    case ErrorKind::PageTooLarge:
        return VELMORA_ERROR_TEXT("velmora::Error", "the page would be %1x%2 pixels, more than %3 megapixels");
    case ErrorKind::NoMemoryForCanvas:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot allocate %1 bytes for the page canvas");
    case ErrorKind::NoMemoryForPageImage:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot allocate %1 bytes for the page image");
    case ErrorKind::NoMemoryForCmykTile:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot allocate %1 bytes for decoding a CMYK tile");
    case ErrorKind::JoinedPageNotEncoded:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot encode the joined page (%1)");
    case ErrorKind::PageNotEncoded: return VELMORA_ERROR_TEXT("velmora::Error", "cannot encode page image %1 (%2)");
    case ErrorKind::TileNotDeleted: return VELMORA_ERROR_TEXT("velmora::Error", "cannot delete tile %1 (%2)");
    case ErrorKind::TileStillThere: return VELMORA_ERROR_TEXT("velmora::Error", "tile %1 is still there after deleting it");
    case ErrorKind::BookNotWritten: return VELMORA_ERROR_TEXT("velmora::Error", "cannot write the book \"%1\": %2");
    case ErrorKind::PageImageUnreadable: return VELMORA_ERROR_TEXT("velmora::Error", "cannot read the page image \"%1\"");
    case ErrorKind::PageImageUnreadableBecause:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot read the page image \"%1\": %2");
    case ErrorKind::BookRangeEmpty:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot make a book of pages %1 to %2: the range is empty");
    case ErrorKind::BookPageMissing:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot make a book of pages %1 to %2: page %3 (\"%4\") is missing");
    case ErrorKind::PackingStopped: return VELMORA_ERROR_TEXT("velmora::Error", "packing was stopped");
    case ErrorKind::StartPageOutOfRange:
        return VELMORA_ERROR_TEXT("velmora::Error", "起始页 %1 is out of range: pages are numbered 0 to %2");
    case ErrorKind::TotalPagesOutOfRange:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "总页数 %1 is out of range: it may be 0 to %2, as pages are numbered 0 to %3");
    case ErrorKind::AssemblyIssueUnknown:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "Nothing to assemble yet: press 初始化 first and wait until it has "
                                  "read the issue, then press 组图.");
    case ErrorKind::DownloadTilesUnknown:
        return VELMORA_ERROR_TEXT("velmora::Error",
                                  "Nothing to download yet: press 初始化 first and wait until it has "
                                  "read the issue, then press 下载.");
    case ErrorKind::OutputFolderInTheWay:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot create the output folder \"%1\": a file of that name is in the way");
    case ErrorKind::OutputFolderNotCreated:
        return VELMORA_ERROR_TEXT("velmora::Error", "cannot create the output folder \"%1\": %2");
    }
    // Reached only for a value that names no enumerator; falling back to "%1" shows its first
    // value as Reason would.
    return "%1";
}

// Exactly the three kinds whose ErrorText is a bare literal rather than a VELMORA_ERROR_TEXT mark.
// A new unmarked text needs adding here as well.
bool IsFixedErrorText(ErrorKind kind)
{
    return kind == ErrorKind::Reason || kind == ErrorKind::CannotOpenFile || kind == ErrorKind::NotAnInteger;
}

// Single pass, so the filled-in text is never scanned again: a value or inner text holding "%1"
// stays literal. Example: "while fetching tile %1: %0" with values {"0037_2_2.jpg"} and inner
// "HTTP 404" gives "while fetching tile 0037_2_2.jpg: HTTP 404".
std::string FillErrorText(const std::string &text, const std::vector<std::string> &values,
                          const std::string &inner)
{
    std::string out;
    // Room for the template, the inner text and a little more for the values; only an allocation
    // hint.
    out.reserve(text.size() + inner.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only one digit is read, so "%10" is %1 followed by a literal '0'. A '%' at the very end,
        // or before a non-digit, is copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            const int n = text[i + 1] - '0';
            // %0 is always consumed, even when `inner` is empty, so an innermost error's %0 simply
            // vanishes.
            if (n == 0) {
                out += inner;
                ++i;
                continue;
            }
            // A placeholder beyond the values given (%3 with two values) falls through and stays
            // in the text as "%3".
            if (static_cast<std::size_t>(n) <= values.size()) {
                out += values[n - 1];
                ++i;
                continue;
            }
        }
        // Reached for ordinary characters and for placeholders left unfilled; both are copied one
        // character at a time.
        out += text[i];
    }
    return out;
}

// runtime_error gets an empty string because what() is overridden to return m_text. `code` stays
// as given through every later wrapIn.
Error::Error(ErrorKind kind, std::vector<std::string> values, long code)
    : std::runtime_error(std::string())
    , m_parts{ErrorPart{kind, std::move(values)}}
    , m_code(code)
{
    // The only part so far is the innermost one, so back() and front() are the same here; its %0
    // gets nothing.
    m_text = FillErrorText(ErrorText(kind), m_parts.back().values, {});
}

// Inserting at the front keeps parts() outermost first and leaves kind(), the back part, as the
// original failure. Example: HttpStatus {404} reads "HTTP 404"; wrapIn(FetchingTile,
// {"0037_2_2.jpg"}) makes it "while fetching tile 0037_2_2.jpg: HTTP 404".
void Error::wrapIn(ErrorKind kind, std::vector<std::string> values)
{
    m_parts.insert(m_parts.begin(), ErrorPart{kind, std::move(values)});
    // The step's %0 receives the whole text built so far, including any steps wrapped earlier.
    m_text = FillErrorText(ErrorText(kind), m_parts.front().values, m_text);
}

// The rejected text is the single value: "abc" reads "'abc' is not a valid integer value", with
// code 0 and a text that is not translated.
ConversionError::ConversionError(const std::string &text)
    : Error(ErrorKind::NotAnInteger, {text})
{
}

} // namespace velmora
