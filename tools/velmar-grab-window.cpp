// velmar-grab-window: saves a picture of one window of the running X display, as the window
// system shows it (its frame and title bar are the window manager's and are not included).
//
//   velmar-grab-window WINDOW-ID FILE.png
//   velmar-grab-window --version
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velmar-grab-window %s\n", VELMAR_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmar-grab-window WINDOW-ID FILE.png | --version\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "velmar-grab-window: no window %s\n", argv[1]);
        return 2;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "velmar-grab-window: could not save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
