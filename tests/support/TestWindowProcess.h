#pragma once

#include "WaitUntil.h"
#include "X11WindowSearch.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <optional>

// Runs the zr_test_window helper: one window of another process with a title, a WM_CLASS, a
// pattern of its own and optionally a button, and reports its window id and button frame.
class TestWindowProcess {
public:
    struct Options {
        QString instance;    // first WM_CLASS string
        QString windowClass; // second WM_CLASS string
        QString title;
        QRect geometry{100, 100, 300, 200};
        int pattern = 0;
        QString button;     // empty: no button
        QString type;       // "popup-menu", "dropdown-menu", "dock", "desktop" or empty
        bool above = false; // kept above other windows
        bool accessibility = false;
        bool echoKeys = false; // reports the characters typed into the window
        QString dropTarget;    // accepts file drops, copying them into this folder
        // A scrolling page of this seed instead of the pattern (0: none), and its settings.
        int scrollPage = 0;
        int pixelsPerClick = 40;
        int pageHeight = 4000;
        int stickyHeader = 0;
        int stickyBar = 0; // rows of a bar in the page that sticks to the view's top past row 100
        QString dumpPage;  // where the whole page is written as PNG

        // Another program's patterned window over nearly all of `screen`, what a capture that
        // leaves our windows out shows where they were.
        static Options backdrop(const QRect& screen) {
            Options o;
            o.windowClass = QStringLiteral("Backdrop");
            o.title = QStringLiteral("Backdrop");
            o.geometry = screen.adjusted(40, 60, -40, -40);
            o.pattern = 3;
            return o;
        }
    };

    explicit TestWindowProcess(const Options& options) {
        QStringList args;
        if (!options.instance.isEmpty())
            args << QStringLiteral("-name") << options.instance;
        args << QStringLiteral("--class") << options.windowClass << QStringLiteral("--window-title")
             << options.title << QStringLiteral("--frame")
             << QStringLiteral("%1,%2,%3,%4")
                    .arg(options.geometry.x())
                    .arg(options.geometry.y())
                    .arg(options.geometry.width())
                    .arg(options.geometry.height())
             << QStringLiteral("--pattern") << QString::number(options.pattern);
        if (!options.button.isEmpty())
            args << QStringLiteral("--button") << options.button;
        if (!options.type.isEmpty())
            args << QStringLiteral("--type") << options.type;
        if (options.echoKeys)
            args << QStringLiteral("--echo-keys");
        if (options.above)
            args << QStringLiteral("--above");
        if (!options.dropTarget.isEmpty())
            args << QStringLiteral("--drop-target") << options.dropTarget;
        if (options.scrollPage) {
            args << QStringLiteral("--scroll-page") << QString::number(options.scrollPage)
                 << QStringLiteral("--pixels-per-click") << QString::number(options.pixelsPerClick)
                 << QStringLiteral("--page-height") << QString::number(options.pageHeight)
                 << QStringLiteral("--sticky-header") << QString::number(options.stickyHeader)
                 << QStringLiteral("--sticky-bar") << QString::number(options.stickyBar);
            if (!options.dumpPage.isEmpty())
                args << QStringLiteral("--dump-page") << options.dumpPage;
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        if (options.accessibility)
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) +
                            QStringLiteral("/tests/support/zr_test_window"),
                        args);
    }

    ~TestWindowProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Waits for the window to be shown and reported.
    bool waitUntilShown(int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                readReports();
                return m_windowID != 0;
            },
            timeoutMs);
    }

    // Waits for the window manager to have framed the shown window (X11WindowPlacement::managed):
    // until then its decorations, and where the client sits in the frame, may still change. The
    // placement it was seen at, or nothing on a timeout.
    std::optional<X11WindowPlacement> waitUntilFramed(int timeoutMs = 10000) {
        std::optional<X11WindowPlacement> placed;
        const bool framed = waitUntilShown(timeoutMs) && waitUntil(
                                                             [&] {
                                                                 placed = windowPlacement(m_windowID);
                                                                 return placed && placed->managed();
                                                             },
                                                             timeoutMs);
        return framed ? placed : std::nullopt;
    }

    // The characters the window has reported as typed so far (with echoKeys).
    QString typed() {
        readReports();
        return m_typed;
    }

    // The copies of the files dropped so far (with dropTarget); an empty entry for a drop that
    // named no file.
    QStringList dropped() {
        readReports();
        return m_dropped;
    }
    // The files dropped, as the drag named them.
    QStringList droppedSources() {
        readReports();
        return m_droppedSources;
    }

    // A scrolling page: the scrolling part in root coordinates once shown, and its scrolls so far.
    bool waitUntilPageShown(int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                readReports();
                return m_viewport.has_value();
            },
            timeoutMs);
    }
    std::optional<QRect> viewport() {
        readReports();
        return m_viewport;
    }
    int scrollCount() {
        readReports();
        return m_scrolls;
    }
    int offset() {
        readReports();
        return m_offset;
    }

    quint32 windowID() const { return m_windowID; }
    qint32 pid() const { return qint32(m_process.processId()); }
    std::optional<QRect> button() const { return m_button; }

private:
    void readReports() {
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine()) {
            const QStringList parts =
                QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
            if (parts.size() == 2 && parts[0] == QLatin1String("window"))
                m_windowID = parts[1].toUInt();
            else if (parts.size() == 2 && parts[0] == QLatin1String("key")) {
                const char32_t c = parts[1].toUInt();
                m_typed += QString::fromUcs4(&c, 1);
            } else if (!parts.isEmpty() && parts[0] == QLatin1String("dropped-from")) {
                m_droppedSources << parts.mid(1).join(QLatin1Char(' '));
            } else if (!parts.isEmpty() && parts[0] == QLatin1String("dropped")) {
                m_dropped << parts.mid(1).join(QLatin1Char(' '));
            } else if (parts.size() == 5 && parts[0] == QLatin1String("button"))
                m_button = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
            else if (parts.size() == 5 && parts[0] == QLatin1String("viewport"))
                m_viewport = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
            else if (parts.size() == 2 && parts[0] == QLatin1String("scrolled")) {
                ++m_scrolls;
                m_offset = parts[1].toInt();
            }
        }
    }

    QProcess m_process;
    QString m_typed;
    QStringList m_dropped;
    QStringList m_droppedSources;
    quint32 m_windowID = 0;
    std::optional<QRect> m_button;
    std::optional<QRect> m_viewport;
    int m_scrolls = 0;
    int m_offset = 0;
};
