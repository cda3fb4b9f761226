#include "gui/tform1.h"

#include <gtest/gtest.h>

#include <string>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "support/rawhttpserver.h"

using velmora::MainView;

// The window with the program's Chinese messages in place, as when the locale is Chinese
// or none is chosen: the error box of a failed 初始化 is Chinese, made from the error's
// kind and values (Traditional for Taiwan, Hong Kong and Macau); the designed captions and
// status text stay as they are; without them it is English.
TEST(WindowLanguage, ErrorBoxesSpeakTheWindowsLanguage)
{
    RawHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string address = server.url("/magazine/reader_547882.html");
    struct Row
    {
        const char *messages; // the built-in translation, none for English
        std::string error;
    };
    const Row rows[] = {
        {"zh_CN", "获取 " + address + " 时出错：HTTP 404"},
        {"zh_TW", "取得 " + address + " 時出錯：HTTP 404"},
        {nullptr, "while fetching " + address + ": HTTP 404"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.messages ? row.messages : "English");
        QTranslator chinese;
        if (row.messages) {
            ASSERT_TRUE(chinese.load(QStringLiteral(":/i18n/velmora-downloader_%1.qm").arg(QLatin1String(row.messages))));
            QCoreApplication::installTranslator(&chinese);
        }
        velmora::SiteConfig site;
        site.mainHost = "127.0.0.1:" + std::to_string(server.port());
        site.pictureHost = site.mainHost;
        TForm1 form({}, site);
        QStringList errors;
        form.errorBox = [&errors](const QString &message) { errors << message; };
        form.setBoxText(MainView::Box::ISBN, QString::fromStdString(address));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto *button1 = form.findChild<QPushButton *>(QStringLiteral("Button1"));
        auto *label3 = form.findChild<QLabel *>(QStringLiteral("Label3"));
        ASSERT_TRUE(button1 && label3);
        EXPECT_EQ(button1->text(), QStringLiteral("初始化"));
        QTest::mouseClick(button1, Qt::LeftButton);

        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].toStdString(), row.error);
        EXPECT_EQ(label3->text(), QStringLiteral("初始化获取下载参数中...."));
        QCoreApplication::removeTranslator(&chinese);
    }
}
