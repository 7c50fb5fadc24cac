#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need an application object; ctest runs them on the offscreen platform.
int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kerravel");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
