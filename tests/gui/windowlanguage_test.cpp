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
// kind and values; the designed status text stays as it is; without them it is English.
TEST(WindowLanguage, ErrorBoxesSpeakTheWindowsLanguage)
{
    RawHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string address = server.url("/magazine/reader_547882.html");
    struct Row
    {
        bool chinese;
        std::string error;
    };
    const Row rows[] = {
        {true, "获取 " + address + " 时出错：HTTP 404"},
        {false, "while fetching " + address + ": HTTP 404"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.chinese ? "Chinese" : "English");
        QTranslator chinese;
        if (row.chinese) {
            ASSERT_TRUE(chinese.load(QStringLiteral(":/i18n/velmora-downloader_zh_CN.qm")));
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
        QTest::mouseClick(button1, Qt::LeftButton);

        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].toStdString(), row.error);
        EXPECT_EQ(label3->text(), QStringLiteral("初始化获取下载参数中...."));
        QCoreApplication::removeTranslator(&chinese);
    }
}
