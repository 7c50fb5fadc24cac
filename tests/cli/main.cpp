#include <gtest/gtest.h>

#include <QGuiApplication>

// QProcess, which runs the tool, wants an application object; a GUI one, so that a test can draw
// what the tool should have drawn with the same renderer. The offscreen platform is enough.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
