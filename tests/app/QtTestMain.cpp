// The widget tests' own main: one QApplication for the whole run, on the offscreen platform unless the
// caller chose another (test discovery runs without the tests' environment). The plain offscreen platform
// has one 800×800 screen, smaller than the window's smallest size; it gets a desktop's screen instead.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVEL_TEST_SCREEN_CONFIG);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
