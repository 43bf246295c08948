// A separate process that shows one window for the window-list, capture and accessibility tests,
// so that those see another application's window with its own PID.
//
//   zr_test_window [-name INSTANCE] --class CLASS --window-title TITLE --frame X,Y,W,H
//                  [--pattern SEED] [--button TEXT] [--type popup-menu|dropdown-menu|dock|desktop]
//                  [--echo-keys] [--above] [--drop-target DIR]
//   zr_test_window --scroll-page SEED --frame X,Y,W,H [--pixels-per-click N] [--page-height N]
//                  [--sticky-header N] [--dump-page FILE]
//
// Prints "window <id>" once the window is exposed and, with --button, "button X Y W H" (root
// coordinates); with --echo-keys, "key <code point>" for each character typed into the window;
// with --drop-target, the window accepts dropped files, copies each into DIR and prints
// "dropped PATH" (the copy's path) after "dropped-from PATH" (the file dropped), or "dropped" alone
// for a drop that named no file.
// With --scroll-page, the window shows a tall generated page without a scroll bar that moves N
// pixels (40 by default) per wheel click, under an optional static header of N rows; it writes
// the whole page (without the header) as PNG with --dump-page, prints "viewport X Y W H" (the
// scrolling part, root coordinates) once shown and "scrolled OFFSET" after each scroll.
// Ends when its standard input closes or it is terminated.
#include "ScrollingCorpus/ScrollingCorpus.h"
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
#include <QWheelEvent>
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
                std::printf("dropped-from %s\n", url.toLocalFile().toLocal8Bit().constData());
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

// A page that scrolls by whole clicks and reports where it stands.
class ScrollPageWidget : public QWidget {
public:
    // `stickyBar`: rows of a bar drawn in the page `stickyBarRow` rows down, kept at the top of
    // the view once the page has scrolled past that row (a table's heading that sticks).
    ScrollPageWidget(std::uint32_t seed, QSize size, int pageHeight, int pixelsPerClick, int header,
                     int stickyBar = 0, int stickyBarRow = 100)
        : m_pixelsPerClick(pixelsPerClick), m_header(header), m_stickyBar(stickyBar),
          m_stickyBarRow(stickyBarRow) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        const int viewport = std::max(size.height() - header, 16);
        ScrollingCorpus::SequenceSpec spec;
        spec.seed = seed;
        spec.width = size.width();
        spec.height = viewport;
        const int step = std::max(viewport / 8, 8);
        spec.frameCount = std::max(2, (std::max(pageHeight, viewport) - viewport + step - 1) / step + 1);
        const ScrollingCorpus::Sequence sequence = ScrollingCorpus::makeSequence(spec);
        m_page = sequence.content.copy(0, 0, size.width(), std::max(pageHeight, viewport));
        if (m_stickyBar > 0) {
            QPainter bar(&m_page);
            bar.fillRect(0, m_stickyBarRow, size.width(), m_stickyBar, QColor(226, 236, 250));
            for (int x = 16; x + 50 < size.width(); x += 110)
                bar.fillRect(x, m_stickyBarRow + m_stickyBar / 3, 50 + x % 30, m_stickyBar / 3,
                             QColor(40, 60, 110));
        }
        m_headerImage = QImage(size.width(), std::max(header, 1), QImage::Format_RGB32);
        m_headerImage.fill(QColor(236, 238, 244));
        for (int x = 12; x + 60 < size.width(); x += 90)
            for (int y = 0; y < header; ++y)
                if (y > header / 3 && y < header * 2 / 3)
                    m_headerImage.setPixelColor(x + (y % 7), y, QColor(60, 60, 70));
    }
    const QImage& page() const { return m_page; }
    QRect viewportRect() const { return QRect(0, m_header, width(), height() - m_header); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect v = viewportRect();
        p.drawImage(v.topLeft(), m_page, QRect(0, m_offset, v.width(), v.height()));
        if (m_stickyBar > 0 && m_offset > m_stickyBarRow)
            p.drawImage(v.topLeft(), m_page, QRect(0, m_stickyBarRow, v.width(), m_stickyBar));
        if (m_header > 0)
            p.drawImage(0, 0, m_headerImage, 0, 0, width(), m_header);
    }
    void wheelEvent(QWheelEvent* event) override {
        const int clicks = event->angleDelta().y() / 120;
        if (clicks == 0)
            return;
        const int maxOffset = std::max(0, m_page.height() - viewportRect().height());
        m_offset = std::clamp(m_offset - clicks * m_pixelsPerClick, 0, maxOffset);
        repaint();
        std::printf("scrolled %d\n", m_offset);
        std::fflush(stdout);
    }

private:
    QImage m_page;
    QImage m_headerImage;
    int m_pixelsPerClick;
    int m_header;
    int m_stickyBar;
    int m_stickyBarRow;
    int m_offset = 0;
};

// Runs the event loop until standard input closes (the test that started us is done).
int runUntilInputCloses() {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QApplication::quit();
    });
    return QApplication::exec();
}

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
    const QCommandLineOption scrollPageOption(QStringLiteral("scroll-page"), QStringLiteral("page seed"),
                                              QStringLiteral("seed"));
    const QCommandLineOption clickOption(QStringLiteral("pixels-per-click"), QStringLiteral("pixels"),
                                         QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption pageHeightOption(QStringLiteral("page-height"), QStringLiteral("rows"),
                                              QStringLiteral("n"), QStringLiteral("4000"));
    const QCommandLineOption stickyOption(QStringLiteral("sticky-header"), QStringLiteral("rows"),
                                          QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption stickyBarOption(QStringLiteral("sticky-bar"), QStringLiteral("rows"),
                                             QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption dumpOption(QStringLiteral("dump-page"), QStringLiteral("PNG file"),
                                        QStringLiteral("file"));
    parser.addOptions({classOption, titleOption, geometryOption, patternOption, buttonOption, typeOption,
                       echoOption, aboveOption, dropOption, scrollPageOption, clickOption, pageHeightOption,
                       stickyOption, stickyBarOption, dumpOption});
    parser.process(app);
    if (parser.isSet(classOption))
        QApplication::setApplicationName(parser.value(classOption));

    const QStringList g = parser.value(geometryOption).split(QLatin1Char(','));
    const QRect geometry = g.size() == 4 ? QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt())
                                         : QRect(100, 100, 300, 200);
    const QString type = parser.value(typeOption);

    if (parser.isSet(scrollPageOption)) {
        ScrollPageWidget page(parser.value(scrollPageOption).toUInt(), geometry.size(),
                              parser.value(pageHeightOption).toInt(), parser.value(clickOption).toInt(),
                              parser.value(stickyOption).toInt(), parser.value(stickyBarOption).toInt());
        page.setWindowTitle(parser.isSet(titleOption) ? parser.value(titleOption)
                                                      : QStringLiteral("Scroll page"));
        page.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (parser.isSet(dumpOption) && !page.page().save(parser.value(dumpOption), "PNG"))
            std::fprintf(stderr, "zr_test_window: could not write %s\n",
                         qPrintable(parser.value(dumpOption)));
        page.setGeometry(geometry);
        page.winId();
        QTimer shown;
        shown.setSingleShot(true);
        QObject::connect(&shown, &QTimer::timeout, [&] {
            const QRect v = page.viewportRect();
            const QPoint origin = page.mapToGlobal(v.topLeft());
            std::printf("viewport %d %d %d %d\n", origin.x(), origin.y(), v.width(), v.height());
            std::fflush(stdout);
        });
        QObject::connect(page.windowHandle(), &QWindow::visibleChanged, [&](bool visible) {
            if (visible)
                shown.start(300);
        });
        page.show();
        return runUntilInputCloses();
    }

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

    return runUntilInputCloses();
}
