// The window in a Wayland session without X11: run by runweston.sh under a headless
// compositor, with WAYLAND_DISPLAY set and DISPLAY unset, as a Wayland-only desktop has it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include "gui/tform1.h"
#include "gui/windowplatform.h"

namespace {

int g_argc = 1;
char g_name[] = "wayland_tests";
char *g_argv[] = {g_name, nullptr};

TEST(WaylandWindow, OpensWithOnlyAWaylandDisplay)
{
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    ASSERT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

    chooseWindowPlatform();
    QApplication app(g_argc, g_argv);

    EXPECT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    TForm1 form;
    form.show();
    // The compositor has mapped the window and shown it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 120000));
    EXPECT_GT(form.width(), 0);
}

} // namespace
