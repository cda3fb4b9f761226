#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// What went wrong, or the step it went wrong in. Each kind has one English text with
// %1, %2, ... for its values (ErrorText); a step's text holds %0 where the text of what
// went wrong inside it goes. The front-ends make the text in the user's language from the
// kind and its values; the core itself only ever makes the English one.
enum class ErrorKind {
    // The words of the system or of a library, as they are ("%1").
    Reason,

    // Steps.
    FetchingUrl,
    AskingForLayout,
    FetchingTile,
    ConnectingTo,
    StitchingPage,
    DownloadStopped,
    AssemblyStopped,
    IncompleteJpeg,

    // Transfers.
    StartingNetwork,
    NoRequest,
    RequestNotPrepared,
    NoMemoryForHeaders,
    TooSlow,
    TooSlowFrom,
    TransferStopped,
    AnswerTooLarge,
    OnlyHttp,
    HttpStatus,
    NoStartMarker,
    NoEndMarker,
    UnreadableHeader,
    CertificateExpired,
    CertificateNotYetValid,
    CertificateWrongHost,
    CertificateUnknownIssuer,
    CertificateRefused,
    CaCertificatesUnreadable,

    // Files and text.
    CannotWriteFile,
    CannotOpenFile,
    NotAnInteger,
    PreparingConversion,
    Converting,
    PropertyBelowMinimum,
    PropertyAboveMaximum,

    // The site's answers.
    NoPictureAddress,
    LayoutNotJson,
    LayoutNotObject,
    LayoutArrayMissing,
    LayoutArrayWrongKind,
    UnsupportedTileCount,

    // Stitching.
    PageNotOnDiskAfterSave,
    NoDecompressor,
    NoCompressor,
    TileUnreadable,
    TileUnreadableBecause,
    TileTooLarge,
    TileNotJpeg,
    TileNoPixels,
    PageTooLarge,
    NoMemoryForCanvas,
    NoMemoryForPageImage,
    NoMemoryForCmykTile,
    JoinedPageNotEncoded,
    PageNotEncoded,
    TileNotDeleted,
    TileStillThere,

    // Books.
    BookNotWritten,
    PageImageUnreadable,
    PageImageUnreadableBecause,
    BookRangeEmpty,
    BookPageMissing,
    PackingStopped,

    // The actions.
    StartPageOutOfRange,
    TotalPagesOutOfRange,
    AssemblyIssueUnknown,
    DownloadTilesUnknown,
    OutputFolderInTheWay,
    OutputFolderNotCreated,
};

// The last kind, for tables over every kind.
constexpr ErrorKind LastErrorKind = ErrorKind::OutputFolderNotCreated;

// The English text of `kind`, with its %0..%9.
const char *ErrorText(ErrorKind kind);

// Whether the text of `kind` is the same in every language: the program's designed
// messages ("'%s' is not a valid integer value") and the words of others.
bool IsFixedErrorText(ErrorKind kind);

// One kind with its values (file, address, status, size, ...).
struct ErrorPart
{
    ErrorKind kind = ErrorKind::Reason;
    std::vector<std::string> values;
};

// `text` with %1..%9 replaced by `values` and %0 by `inner`, in one pass.
std::string FillErrorText(const std::string &text, const std::vector<std::string> &values,
                          const std::string &inner);

// An error meant for the user: what went wrong, inside the steps it went wrong in
// ("while fetching tile 0037_2_2.jpg: HTTP 404" is FetchingTile {0037_2_2.jpg} around
// HttpStatus {404}). `code` keeps the raw cause (a CURLcode, an HTTP status, errno) for
// tests and logs; 0 when there is none. what() is the English text.
class Error : public std::runtime_error
{
public:
    explicit Error(ErrorKind kind, std::vector<std::string> values = {}, long code = 0);
    // A text as it is, in no other language (ErrorKind::Reason): another's words, or a
    // message still waiting for a kind of its own.
    explicit Error(const std::string &text, long code = 0) : Error(ErrorKind::Reason, {text}, code) {}

    long code() const noexcept { return m_code; }
    // Outermost first: the steps, then what went wrong.
    const std::vector<ErrorPart> &parts() const noexcept { return m_parts; }
    // What went wrong, inside every step.
    ErrorKind kind() const noexcept { return m_parts.back().kind; }

    // Puts the error inside the step `kind` it happened in.
    void wrapIn(ErrorKind kind, std::vector<std::string> values = {});

    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::vector<ErrorPart> m_parts;
    std::string m_text;
    long m_code;
};

// The strict whole-number conversion failed: "'%s' is not a valid integer value".
class ConversionError : public Error
{
public:
    explicit ConversionError(const std::string &text);
};

// A value outside the range an operation accepts (e.g. a counter maximum below its minimum).
class RangeError : public Error
{
public:
    using Error::Error;
};

// A file of the run could not be written (read-only folder, disk full, no permission).
// Not the site's fault: fetching again cannot help, so the run stops and says why.
// The message names the file or folder and the system's reason; `code` is the errno.
class DiskError : public Error
{
public:
    using Error::Error;
    explicit DiskError(const Error &error) : Error(error) {}
};

} // namespace velmora
