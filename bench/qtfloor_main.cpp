// kerravel_qtfloor FONT POINTS: the least a Qt program does for this job, starting on the
// offscreen platform, loading a font file and drawing one line. Its whole-process time is the
// floor under kerravel-cli's: start-up work above it is Kerravel's own.

#include <cstdlib>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    if (id < 0) {
        return 1;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).front());
    font.setPointSize(std::atoi(argv[2]));
    font.setStyleStrategy(QFont::NoAntialias);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(0, 48), QStringLiteral("Kerravel"));
    painter.end();
    return image.pixel(0, 0) == 0x12345678 ? 3 : 0;
}
