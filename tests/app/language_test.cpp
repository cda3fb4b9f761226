// The program's own messages in Chinese and English: which language a locale chooses,
// error texts made from kinds and values, and a translation for every message.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTranslator>
#include <QXmlStreamReader>

#include "app/errormessage.h"
#include "app/language.h"
#include "core/error.h"
#include "support/tempdir.h"

using namespace velmora;

namespace {

struct LocaleRow
{
    const char *lcAll;
    const char *lcMessages;
    const char *lang;
    const char *language;
    Language window;
    Language commandLine;
};

const LocaleRow LocaleRows[] = {
    // Nothing chosen: the window stays Chinese, the command line speaks English.
    {"", "", "", "", Language::Chinese, Language::English},
    {"", "", "C", "", Language::Chinese, Language::English},
    {"", "", "C.UTF-8", "", Language::Chinese, Language::English},
    {"", "", "POSIX", "", Language::Chinese, Language::English},
    {"C", "", "de_DE.UTF-8", "", Language::Chinese, Language::English},
    // LANGUAGE does not count beside the C locale.
    {"", "", "C.UTF-8", "zh_CN", Language::Chinese, Language::English},
    // Simplified Chinese.
    {"", "", "zh_CN.UTF-8", "", Language::Chinese, Language::Chinese},
    {"", "", "zh_SG.UTF-8", "", Language::Chinese, Language::Chinese},
    {"", "", "zh", "", Language::Chinese, Language::Chinese},
    {"", "", "zh_Hans", "", Language::Chinese, Language::Chinese},
    {"", "zh_CN.GB18030", "en_US.UTF-8", "", Language::Chinese, Language::Chinese},
    {"", "", "en_US.UTF-8", "zh_CN:en", Language::Chinese, Language::Chinese},
    {"", "", "zh_TW.UTF-8", "zh_CN", Language::Chinese, Language::Chinese},
    // Traditional Chinese: Taiwan, Hong Kong, Macau, or the Traditional script named.
    {"", "", "zh_TW.UTF-8", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh_TW", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh_HK.UTF-8", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh_MO.UTF-8", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh_TW.Big5@euro", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh_Hant", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "zh-Hant-HK", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"zh_HK.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", "", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "en_US.UTF-8", "zh_TW:zh_CN:en", Language::TraditionalChinese, Language::TraditionalChinese},
    {"", "", "C.UTF-8", "zh_TW", Language::Chinese, Language::English},
    // Not a region: "zh_TWx" is no locale of Taiwan, "zh_CN@TW" a modifier.
    {"", "", "zh_TWx", "", Language::Chinese, Language::Chinese},
    {"", "", "zh_CN.UTF-8@TW", "", Language::Chinese, Language::Chinese},
    // Anything else is English.
    {"", "", "en_US.UTF-8", "", Language::English, Language::English},
    {"", "", "de_DE.UTF-8", "", Language::English, Language::English},
    {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "", Language::English, Language::English},
    {"", "en_US.UTF-8", "zh_CN.UTF-8", "", Language::English, Language::English},
    {"", "", "zh_CN.UTF-8", "en", Language::English, Language::English},
};

// The built-in Chinese messages (zh_CN, or zh_TW), in place for one test.
class ChineseMessages
{
public:
    explicit ChineseMessages(const char *language = "zh_CN")
    {
        loaded = m_translator.load(QStringLiteral(":/i18n/velmora-downloader_%1.qm").arg(QLatin1String(language)));
        if (loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~ChineseMessages() { QCoreApplication::removeTranslator(&m_translator); }

    // The Chinese of `source`; empty when there is none.
    QString translation(const char *context, const char *source) const
    {
        return m_translator.translate(context, source);
    }

    bool loaded = false;

private:
    QTranslator m_translator;
};

Error tileError(ErrorKind kind, std::vector<std::string> values)
{
    Error error(kind, std::move(values));
    error.wrapIn(ErrorKind::FetchingTile, {"0037_2_2.jpg"});
    return error;
}

// A message of the translators' file: its context and English text, and the Chinese.
struct Message
{
    QString translation;
    bool finished = true;
};
using Messages = std::map<std::pair<QString, QString>, Message>;

Messages readMessages(const QString &file)
{
    Messages messages;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&in);
    QString context, source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QStringLiteral("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QStringLiteral("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QStringLiteral("translation")) {
            message.finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            message.translation = xml.readElementText();
            messages[{context, source}] = message;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

} // namespace

TEST(LanguageTest, LocaleChoosesTheLanguageOfEachAudience)
{
    for (const LocaleRow &row : LocaleRows) {
        const auto variable = [&row](const char *name) -> QByteArray {
            const std::map<std::string, const char *> values = {
                {"LC_ALL", row.lcAll}, {"LC_MESSAGES", row.lcMessages}, {"LANG", row.lang}, {"LANGUAGE", row.language}};
            const auto found = values.find(name);
            return found == values.end() ? QByteArray() : QByteArray(found->second);
        };
        SCOPED_TRACE(std::string("LC_ALL=") + row.lcAll + " LC_MESSAGES=" + row.lcMessages + " LANG=" + row.lang
                     + " LANGUAGE=" + row.language);
        EXPECT_EQ(MessageLanguage(Audience::Window, variable), row.window);
        EXPECT_EQ(MessageLanguage(Audience::CommandLine, variable), row.commandLine);
    }
}

// Without translations the text made from the kinds is the English one, for every kind,
// alone and inside a step: every placeholder filled once, values never read again for
// placeholders of their own (a title may hold "%1"), the step's text around the inner one.
TEST(LanguageTest, EnglishTextIsTheCoresForEveryKind)
{
    const std::vector<std::string> values{"%2", "50%3D", "%0", "%1"};
    for (int k = 0; k <= static_cast<int>(LastErrorKind); ++k) {
        const auto kind = static_cast<ErrorKind>(k);
        SCOPED_TRACE(ErrorText(kind));
        const std::string alone = ErrorMessage(Error(kind, values)).toStdString();
        // The English text with each %1..%4 put in once, read left to right.
        std::string expected;
        const std::string text = ErrorText(kind);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int n = i + 1 < text.size() ? text[i + 1] - '0' : -1;
            if (text[i] == '%' && n >= 1 && n <= static_cast<int>(values.size())) {
                expected += values[static_cast<std::size_t>(n - 1)];
                ++i;
            } else if (text[i] == '%' && n == 0) {
                ++i; // nothing inside
            } else {
                expected += text[i];
            }
        }
        EXPECT_EQ(alone, expected);
        EXPECT_EQ(alone, Error(kind, values).what());
        EXPECT_EQ(ErrorMessage(tileError(kind, values)).toStdString(), "while fetching tile 0037_2_2.jpg: " + alone);
    }
    const Error status = tileError(ErrorKind::HttpStatus, {"404"});
    EXPECT_EQ(ErrorMessage(status).toStdString(), "while fetching tile 0037_2_2.jpg: HTTP 404");
    EXPECT_EQ(std::string(status.what()), "while fetching tile 0037_2_2.jpg: HTTP 404");
}

TEST(LanguageTest, ChineseTextIsMadeFromKindsAndValues)
{
    ChineseMessages chinese;
    ASSERT_TRUE(chinese.loaded);
    struct Row
    {
        Error error;
        std::string text;
    };
    Error slow(ErrorKind::TooSlow, {"1 KiB", "30 s"});
    slow.wrapIn(ErrorKind::FetchingUrl, {"http://www.velmora.example/magazine/reader_1.html"});
    DiskError disk(ErrorKind::CannotWriteFile, {"/m/0001.jpg", "No space left on device"});
    disk.wrapIn(ErrorKind::StitchingPage, {"0001"});
    disk.wrapIn(ErrorKind::AssemblyStopped, {"/m"});
    const Row rows[] = {
        {tileError(ErrorKind::HttpStatus, {"404"}), "获取图块 0037_2_2.jpg 时出错：HTTP 404"},
        {slow, "获取 http://www.velmora.example/magazine/reader_1.html 时出错：太慢：30 s 内收到的数据不足 1 KiB"},
        {disk, "组图已停止：文件夹“/m”无法写入页面图片（拼合第 0001 页时出错：无法写入文件“/m/0001.jpg”："
               "No space left on device）"},
        {Error(ErrorKind::StartPageOutOfRange, {"12000", "9999"}), "起始页 12000 超出范围：页码为 0 到 9999"},
        // The designed texts stay as they are.
        {ConversionError("abc"), "'abc' is not a valid integer value"},
        {Error(ErrorKind::CannotOpenFile, {"/m/index.html", "No such file or directory"}),
         "Cannot open file \"/m/index.html\". No such file or directory"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ErrorMessage(row.error).toStdString(), row.text);

    // Every kind of ours has its Chinese; the designed texts and the words of others none.
    for (int k = 0; k <= static_cast<int>(LastErrorKind); ++k) {
        const auto kind = static_cast<ErrorKind>(k);
        const QString chineseText = chinese.translation("velmora::Error", ErrorText(kind));
        EXPECT_EQ(chineseText.isEmpty(), IsFixedErrorText(kind)) << ErrorText(kind);
    }
}

// The Traditional Chinese messages: Taiwan's characters and words, and the window's
// captions and the site's words quoted as they stand, since the window shows them so in
// every language.
TEST(LanguageTest, TraditionalChineseKeepsTheDesignedTexts)
{
    ChineseMessages traditional("zh_TW");
    ASSERT_TRUE(traditional.loaded);
    struct Row
    {
        Error error;
        std::string text;
    };
    DiskError disk(ErrorKind::CannotWriteFile, {"/m/0001.jpg", "No space left on device"});
    disk.wrapIn(ErrorKind::StitchingPage, {"0001"});
    disk.wrapIn(ErrorKind::AssemblyStopped, {"/m"});
    const Row rows[] = {
        {tileError(ErrorKind::HttpStatus, {"404"}), "取得圖塊 0037_2_2.jpg 時出錯：HTTP 404"},
        {disk, "組圖已停止：資料夾「/m」無法寫入頁面圖片（拼合第 0001 頁時出錯：無法寫入檔案「/m/0001.jpg」："
               "No space left on device）"},
        // 起始页 and 总页数 are the captions of the boxes, 初始化, 组图 and 下载 those of the
        // buttons: quoted as they are, while the same words as words are converted.
        {Error(ErrorKind::StartPageOutOfRange, {"12000", "9999"}), "起始页 12000 超出範圍：頁碼為 0 到 9999"},
        {Error(ErrorKind::TotalPagesOutOfRange, {"10001", "10000", "9999"}),
         "总页数 10001 超出範圍：可以是 0 到 10000，因為頁碼為 0 到 9999"},
        {Error(ErrorKind::AssemblyIssueUnknown, {}), "還沒有可組圖的內容：請先按 初始化，等它讀完這一期，再按 组图。"},
        {Error(ErrorKind::DownloadTilesUnknown, {}), "還沒有可下載的內容：請先按 初始化，等它讀完這一期，再按 下载。"},
        {ConversionError("abc"), "'abc' is not a valid integer value"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ErrorMessage(row.error).toStdString(), row.text);
    }
}

// The Traditional Chinese file is what scripts/translations makes of the Simplified one:
// a message translated or changed in zh_CN reaches zh_TW through OpenCC, never by hand.
TEST(LanguageTest, TraditionalChineseIsMadeFromTheSimplified)
{
    if (std::string(VELMORA_OPENCC).empty() || std::string(VELMORA_PYTHON3).empty())
        FAIL() << "missing tool: opencc (Debian package opencc) or python3 (python3); install them (scripts/setup "
                  "test) and configure again";
    QProcess convert;
    convert.setWorkingDirectory(QStringLiteral(VELMORA_SOURCE_DIR));
    convert.start(QStringLiteral(VELMORA_PYTHON3),
                  {QStringLiteral("scripts/lib/traditional-chinese"),
                   QStringLiteral("translations/velmora-downloader_zh_CN.ts")});
    ASSERT_TRUE(convert.waitForFinished(120000));
    const QByteArray made = convert.readAllStandardOutput();
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QFile committed(QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora-downloader_zh_TW.ts"));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    const QByteArray kept = committed.readAll();
    if (made == kept)
        return;
    // The first line that differs, to say what to run.
    const QList<QByteArray> madeLines = made.split('\n'), keptLines = kept.split('\n');
    for (qsizetype i = 0; i < std::max(madeLines.size(), keptLines.size()); ++i) {
        const QByteArray want = madeLines.value(i), have = keptLines.value(i);
        if (want != have) {
            ADD_FAILURE() << "translations/velmora-downloader_zh_TW.ts is not made from zh_CN (run "
                             "scripts/translations): line "
                          << i + 1 << " is \"" << have.toStdString() << "\", made: \"" << want.toStdString() << "\"";
            break;
        }
    }
}

// The translators' file holds every message of the sources (the message tool run over
// them, as scripts/translations does, adds none and drops none), each translated.
TEST(LanguageTest, EveryMessageHasBothLanguages)
{
    const QString tsFile = QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora-downloader_zh_CN.ts");
    const Messages kept = readMessages(tsFile);
    ASSERT_GT(kept.size(), 50u);
    for (const auto &[key, message] : kept) {
        EXPECT_TRUE(message.finished) << key.second.toStdString();
        EXPECT_FALSE(message.translation.trimmed().isEmpty()) << key.second.toStdString();
    }
    // Traditional Chinese has the same messages, each translated.
    const Messages traditional =
        readMessages(QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora-downloader_zh_TW.ts"));
    for (const auto &[key, message] : kept)
        EXPECT_TRUE(traditional.count(key)) << "not in zh_TW (run scripts/translations): " << key.second.toStdString();
    for (const auto &[key, message] : traditional) {
        EXPECT_TRUE(kept.count(key)) << "not in zh_CN (run scripts/translations): " << key.second.toStdString();
        EXPECT_TRUE(message.finished) << key.second.toStdString();
        EXPECT_FALSE(message.translation.trimmed().isEmpty()) << key.second.toStdString();
    }

    if (std::string(VELMORA_LUPDATE).empty())
        FAIL() << "missing tool: lupdate (Debian package qt6-l10n-tools); install it (scripts/setup test) and "
                  "configure again";
    TempDir dir;
    const QString copy = QString::fromStdString(dir.file("check_zh_CN.ts"));
    ASSERT_TRUE(QFile::copy(tsFile, copy));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(VELMORA_SOURCE_DIR));
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(VELMORA_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-no-obsolete"), QStringLiteral("-tr-function-alias"),
                   QStringLiteral("QT_TRANSLATE_NOOP+=VELMORA_ERROR_TEXT"), QStringLiteral("-source-language"),
                   QStringLiteral("en"), QStringLiteral("-target-language"), QStringLiteral("zh_CN"),
                   QStringLiteral("src"), QStringLiteral("-ts"), copy});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    const Messages current = readMessages(copy);
    std::set<std::pair<QString, QString>> missing, stale;
    for (const auto &[key, message] : current)
        if (!kept.count(key))
            missing.insert(key);
    for (const auto &[key, message] : kept)
        if (!current.count(key))
            stale.insert(key);
    for (const auto &key : missing)
        ADD_FAILURE() << "not in the translations (run scripts/translations): " << key.first.toStdString() << ": "
                      << key.second.toStdString();
    for (const auto &key : stale)
        ADD_FAILURE() << "no longer in the sources (run scripts/translations): " << key.first.toStdString()
                      << ": " << key.second.toStdString();
}
