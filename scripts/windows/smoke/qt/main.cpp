// Shows a window through Qt's windows platform plugin, checks it is really
// on screen with the size it asked for, and leaves with 0 after a short timer.
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Razorezi Qt smoke"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Sharing \u00e9t\u00e9 on 127.0.0.1"));
    layout->addWidget(label);
    window.resize(320, 120);
    window.show();
    int code = 3;  // the timer never fired
    QTimer::singleShot(500, &app, [&] {
        const bool platform = QGuiApplication::platformName() == QStringLiteral("windows");
        const bool shown = window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
        const bool sized = window.width() == 320 && window.height() == 120;
        const bool text = label->text().contains(QChar(0x00e9));
        std::printf("platform %s, visible %d, size %dx%d, style %s\n",
                    qPrintable(QGuiApplication::platformName()), int(window.isVisible()), window.width(),
                    window.height(), qPrintable(QApplication::style()->name()));
        code = platform && shown && sized && text ? 0 : 1;
        std::printf("qt smoke: %d passed, %d failed\n", code == 0 ? 1 : 0, code == 0 ? 0 : 1);
        std::fflush(stdout);
        app.exit(code);
    });
    const int rc = app.exec();
    return rc == 0 ? code : rc;
}
