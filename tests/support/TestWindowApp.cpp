// A separate process that shows one window for the window-list, capture and accessibility tests,
// so that those see another application's window with its own PID.
//
//   zr_test_window [-name INSTANCE] --class CLASS --window-title TITLE --frame X,Y,W,H
//                  [--pattern SEED] [--button TEXT] [--type popup-menu|dropdown-menu|dock|desktop]
//                  [--echo-keys] [--above] [--drop-target DIR]
//
// Prints "window <id>" once the window is exposed and, with --button, "button X Y W H" (root
// coordinates); with --echo-keys, "key <code point>" for each character typed into the window;
// with --drop-target, the window accepts dropped files, copies each into DIR and prints
// "dropped PATH" (the copy's path), or "dropped" alone for a drop that named no file.
// Ends when its standard input closes or it is terminated.
#include "TestPattern.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

class PatternWidget : public QWidget {
public:
    explicit PatternWidget(int seed) : m_seed(seed) { setAttribute(Qt::WA_OpaquePaintEvent); }

    bool echoKeys = false;
    QString dropDirectory;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!dropDirectory.isEmpty() && event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!dropDirectory.isEmpty() && event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        // The file names, as a file manager takes them: the URL list, else the URLs of the text.
        QList<QUrl> urls = event->mimeData()->urls();
        if (urls.isEmpty())
            for (const QString& line : event->mimeData()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                urls << QUrl(line.trimmed());
        bool copied = false;
        for (const QUrl& url : urls) {
            if (!url.isLocalFile())
                continue;
            const QString copy = QDir(dropDirectory).filePath(QFileInfo(url.toLocalFile()).fileName());
            QFile::remove(copy);
            if (QFile::copy(url.toLocalFile(), copy)) {
                std::printf("dropped %s\n", copy.toLocal8Bit().constData());
                copied = true;
            } else
                std::fprintf(stderr, "zr_test_window: could not copy %s to %s\n",
                             qPrintable(url.toLocalFile()), qPrintable(copy));
        }
        if (!copied) {
            std::printf("dropped\n");
            std::fprintf(stderr, "zr_test_window: a drop without a file: [%s]\n",
                         qPrintable(event->mimeData()->text()));
        }
        std::fflush(stdout);
        event->acceptProposedAction();
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, testPattern(m_seed, size())); }
    void keyPressEvent(QKeyEvent* event) override {
        if (!echoKeys)
            return QWidget::keyPressEvent(event);
        for (const char32_t c : event->text().toUcs4())
            std::printf("key %u\n", static_cast<unsigned>(c));
        std::fflush(stdout);
    }

private:
    int m_seed;
};

void setWindowType(QWidget& w, const QString& type) {
    // Through xprop, as other toolkits set the type before mapping.
    const QString atom =
        type == QLatin1String("popup-menu")      ? QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU")
        : type == QLatin1String("dropdown-menu") ? QStringLiteral("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")
        : type == QLatin1String("desktop")       ? QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP")
                                                 : QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK");
    const QString command =
        QStringLiteral("xprop -id %1 -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE %2")
            .arg(w.winId())
            .arg(atom);
    if (std::system(command.toLocal8Bit().constData()) != 0)
        std::fprintf(stderr, "xprop failed\n");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption classOption(QStringLiteral("class"), QStringLiteral("WM_CLASS class"),
                                         QStringLiteral("c"));
    const QCommandLineOption titleOption(QStringLiteral("window-title"), QStringLiteral("title"),
                                         QStringLiteral("t"));
    const QCommandLineOption geometryOption(QStringLiteral("frame"), QStringLiteral("x,y,w,h"),
                                            QStringLiteral("g"));
    const QCommandLineOption patternOption(QStringLiteral("pattern"), QStringLiteral("seed"),
                                           QStringLiteral("s"));
    const QCommandLineOption buttonOption(QStringLiteral("button"), QStringLiteral("button text"),
                                          QStringLiteral("b"));
    const QCommandLineOption typeOption(QStringLiteral("type"), QStringLiteral("window type"),
                                        QStringLiteral("t"));
    const QCommandLineOption echoOption(QStringLiteral("echo-keys"),
                                        QStringLiteral("print typed characters"));
    const QCommandLineOption aboveOption(QStringLiteral("above"), QStringLiteral("kept above others"));
    const QCommandLineOption dropOption(QStringLiteral("drop-target"),
                                        QStringLiteral("folder for dropped files"), QStringLiteral("dir"));
    parser.addOptions({classOption, titleOption, geometryOption, patternOption, buttonOption, typeOption,
                       echoOption, aboveOption, dropOption});
    parser.process(app);
    if (parser.isSet(classOption))
        QApplication::setApplicationName(parser.value(classOption));

    const QStringList g = parser.value(geometryOption).split(QLatin1Char(','));
    const QRect geometry = g.size() == 4 ? QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt())
                                         : QRect(100, 100, 300, 200);
    const QString type = parser.value(typeOption);

    PatternWidget window(parser.value(patternOption).toInt());
    window.setWindowTitle(parser.value(titleOption));
    window.echoKeys = parser.isSet(echoOption);
    window.dropDirectory = parser.value(dropOption);
    if (!window.dropDirectory.isEmpty())
        window.setAcceptDrops(true);
    if (window.echoKeys)
        window.setFocusPolicy(Qt::StrongFocus);
    if (type == QLatin1String("popup-menu") || type == QLatin1String("dropdown-menu"))
        window.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    if (parser.isSet(aboveOption))
        window.setWindowFlag(Qt::WindowStaysOnTopHint); // _NET_WM_STATE_ABOVE
    QPushButton* button = nullptr;
    if (parser.isSet(buttonOption)) {
        button = new QPushButton(parser.value(buttonOption), &window);
        button->setGeometry(40, 30, 120, 32);
    }
    window.setGeometry(geometry);
    window.winId();
    if (!type.isEmpty())
        setWindowType(window, type);
    QTimer report;
    report.setSingleShot(true);
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
        if (button) {
            const QPoint origin = button->mapToGlobal(QPoint(0, 0));
            std::printf("button %d %d %d %d\n", origin.x(), origin.y(), button->width(), button->height());
        }
        std::fflush(stdout);
    });
    QObject::connect(window.windowHandle(), &QWindow::visibleChanged, [&](bool visible) {
        if (visible)
            report.start(300);
    });
    window.show();
    window.activateWindow();
    if (window.echoKeys)
        window.setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QApplication::quit();
    });
    return QApplication::exec();
}
