// The frame rate of a recording started as a person starts it, with what of ours is on the screen
// then: nothing, the bar, a quick-access card, a pin, or strokes drawn while it records, inside the
// recorded rectangle. A clock window in the rectangle shows a counter that changes every 4 ms, so
// each frame the recorder keeps differs from the last: the changes from one frame of the movie to
// the next are the frames it kept. With a pin a second clock lies across its lower edge, beneath it:
// a frame whose rows beneath the pin and beside it show two counters mixes two moments. The window
// beneath is still, or redraws all of itself in another colour every few milliseconds.
#include "RecordingProcessSupport.h"
#include "support/CounterClock.h"

#include <QPainter>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <memory>
#include <poll.h>
#include <thread>

namespace {

enum class Ours { nothing, bar, card, pin, drawing };

struct FrameRateRow {
    const char* name;
    bool wholeScreen;
    Ours ours;
    int fps;
    // What lies beneath: a still window of one colour, a terminal (whose background
    // the server paints before it draws its text again), a window that redraws all of itself
    // every few milliseconds, or a client slow to answer its exposures over a background the
    // server paints itself.
    enum class Beneath { still, terminal, redrawing, slowClient } beneath = Beneath::still;
};

// The still backdrop's colour, and the redrawing one's: one of these at each repaint, 8 ms apart.
const QColor stillBackdrop(40, 120, 90);
const std::array<QColor, 4> redrawnColours{QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200),
                                           QColor(200, 200, 40)};

class RedrawingBackdrop : public QWidget {
public:
    RedrawingBackdrop() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(8);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(),
                                redrawnColours[size_t(m_clock.elapsed() / 8) % redrawnColours.size()]);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// A client of its own connection whose window has a flat background the server paints when it is
// cleared, and which paints its stripes over what was exposed only a while later, as a busy
// client does: what the clearing painted is never its picture.
class SlowClientWindow {
public:
    static constexpr QRgb background = 0xffc800c8, stripes[2] = {0xff5a5a5a, 0xffa0a0a0};
    static constexpr int answerMs = 100;

    explicit SlowClientWindow(const QRect& rect) : m_c(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const quint32 values[] = {background & 0xffffffu, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(rect.x()),
                          int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Undecorated, placed where asked, and never taking the focus.
        const auto atom = [&](const char* name) {
            const auto r =
                xcbReply(xcb_intern_atom_reply, m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name));
            return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        const quint32 motif[] = {2, 0, 0, 0, 0};
        const xcb_atom_t motifAtom = atom("_MOTIF_WM_HINTS");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, motifAtom, motifAtom, 32, 5, motif);
        const quint32 hints[] = {1, 0, 0, 0, 0, 0, 0, 0, 0}; // InputHint, input false
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints);
        const quint32 size[18] = {1 | 2 | 4 | 8, quint32(rect.x()), quint32(rect.y()), quint32(rect.width()),
                                  quint32(rect.height())}; // USPosition, USSize, PPosition, PSize
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
        for (int i = 0; i < 2; ++i) {
            m_gc[i] = xcb_generate_id(m_c);
            const quint32 colour = stripes[i] & 0xffffffu;
            xcb_create_gc(m_c, m_gc[i], m_window, XCB_GC_FOREGROUND, &colour);
        }
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        m_thread = std::thread([this] { serve(); });
    }
    ~SlowClientWindow() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_c);
    }
    SlowClientWindow(const SlowClientWindow&) = delete;
    SlowClientWindow& operator=(const SlowClientWindow&) = delete;
    bool isOpen() const { return m_thread.joinable(); }

private:
    void serve() {
        QRegion pending;
        QElapsedTimer since;
        pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        while (!m_stop && !xcb_connection_has_error(m_c)) {
            while (const XcbEvent e{xcb_poll_for_event(m_c)}) {
                if ((e->response_type & 0x7f) == XCB_EXPOSE) {
                    const auto* x = reinterpret_cast<const xcb_expose_event_t*>(e.get());
                    if (pending.isEmpty())
                        since.start();
                    pending += QRect(x->x, x->y, x->width, x->height);
                }
            }
            if (!pending.isEmpty() && since.elapsed() >= answerMs) {
                // Vertical stripes 16 pixels wide, over what was exposed.
                for (const QRect& r : std::exchange(pending, QRegion()))
                    for (int x = r.left() / 16 * 16; x <= r.right(); x += 16) {
                        const QRect stripe = QRect(x, r.top(), 16, r.height()) & r;
                        const xcb_rectangle_t out{int16_t(stripe.x()), int16_t(stripe.y()),
                                                  uint16_t(stripe.width()), uint16_t(stripe.height())};
                        xcb_poly_fill_rectangle(m_c, m_window, m_gc[x / 16 % 2], 1, &out);
                    }
                xcb_flush(m_c);
            }
            ::poll(&fd, 1, 10);
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc[2] = {0, 0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

class RecordingFrameRateProcess : public ::testing::TestWithParam<std::tuple<bool, FrameRateRow>> {};

// A figure of the recording's frame diagnostics in its log: the first number (a mean, for the
// stage times), or with `largest` the second (their largest).
double frameDiagnostic(const QString& log, const QString& name, bool largest = false) {
    const QString line =
        logSinceLast(log, QStringLiteral("Recording frame diagnostics {")).section(u'\n', 0, 0);
    static const QRegularExpression figure(QStringLiteral(R"([{ ,](\w+)=([0-9.]+)(?:/([0-9.]+))?)"));
    for (auto it = figure.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == name)
            return (largest ? m.captured(3) : m.captured(2)).toDouble();
    }
    return -1;
}

QStringList ownWindows(qint64 pid) {
    return QString::fromUtf8(toolOutput(QStringLiteral("xdotool"),
                                        {"search", "--onlyvisible", "--pid", QString::number(pid), "."}))
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_P(RecordingFrameRateProcess, KeepsTheFramesAskedForWhateverOfOursIsOnTheScreen) {
    const auto& [composited, row] = GetParam();
    TestCompositor compositor(composited);
    ASSERT_TRUE(compositor.isReady());
    // An ordinary window under everything, as a person's desktop has: what our windows cover of
    // it must be composed from its own pixels.
    std::unique_ptr<QWidget> backdropWindow(
        row.beneath == FrameRateRow::Beneath::redrawing ? new RedrawingBackdrop : new QWidget);
    QWidget& backdrop = *backdropWindow;
    // It does not take the focus, under which a window of ours that refuses it would be stacked.
    backdrop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    backdrop.setAttribute(Qt::WA_ShowWithoutActivating);
    if (row.beneath == FrameRateRow::Beneath::still || row.beneath == FrameRateRow::Beneath::terminal)
        backdrop.setStyleSheet(QStringLiteral("background: %1").arg(stillBackdrop.name()));
    // Short of the monitor's size, which a window manager takes for a full-screen window over all.
    backdrop.setGeometry(QRect(0, 0, 1920, 1060));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    // The slow client over it, shown with its stripes before anything of ours comes.
    std::optional<SlowClientWindow> slowClient;
    if (row.beneath == FrameRateRow::Beneath::slowClient) {
        slowClient.emplace(QRect(0, 0, 1920, 1060));
        ASSERT_TRUE(slowClient->isOpen());
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage shown = rootGrab(QRect(608, 400, 32, 1)); // an even stripe, then an odd one
                return (shown.pixel(0, 0) & 0xffffffu) == (SlowClientWindow::stripes[0] & 0xffffffu) &&
                       (shown.pixel(16, 0) & 0xffffffu) == (SlowClientWindow::stripes[1] & 0xffffffu);
            },
            10000));
    }
    // A terminal full of text over it, where the pin goes.
    QProcess terminal;
    const auto endTerminal = qScopeGuard([&] {
        terminal.kill();
        terminal.waitForFinished(5000);
    });
    if (row.beneath == FrameRateRow::Beneath::terminal) {
        terminal.start(QStringLiteral("xterm"),
                       {"-geometry", "300x78+0+0", "-bg", "white", "-fg", "black", "-e", "sh", "-c",
                        "yes \"$(printf 'The quick brown fox jumps over the lazy dog %.0s' 1 2 3 4 5 6 7)\" "
                        "| head -n 200; "
                        "exec sleep 600"});
        ASSERT_TRUE(terminal.waitForStarted(5000));
        const QRect text(1200, 500, 400, 300);
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage shown = rootGrab(text);
                int dark = 0;
                for (int y = 0; y < shown.height(); y += 2)
                    for (int x = 0; x < shown.width(); x += 2)
                        dark += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
                return dark > 1000;
            },
            10000));
    }
    // With a tray the whole screen leaves the bar hidden; without one it stays in the rectangle.
    std::optional<TrayHost> tray;
    if (row.wholeScreen && row.ours != Ours::bar) {
        tray.emplace();
        if (!tray->isRunning())
            ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    }
    const int fps = row.fps;
    RecordingInstance instance(
        {{QStringLiteral("recording.captureAudio"), false}, {QStringLiteral("recording.fps"), fps}});
    if (row.ours == Ours::card || row.ours == Ours::pin)
        showQuickAccessCards(instance.home, 60.0); // up for the whole recording
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    if (tray) {
        ASSERT_TRUE(waitServing(
            instance.app, [] { return !trayIconRect().isEmpty(); }, 10000));
    }

    QRect ourWindow; // the card or the pin, in root pixels
    if (row.ours == Ours::card || row.ours == Ours::pin) {
        const QStringList before = ownWindows(instance.app.processId());
        ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
        ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access screenshot added")))
            << instance.log().toStdString();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        ourWindow = QRect(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
        if (row.ours == Ours::pin) {
            const QPoint card(ourWindow.center().x(), ourWindow.bottom() - 12 - 56);
            // The card takes the shortcut once the pointer rests on it after its slide in.
            ASSERT_TRUE(waitServing(
                instance.app,
                [&] {
                    xdotool({"mousemove", QString::number(card.x() - 10), QString::number(card.y())});
                    xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())});
                    return instance.log().contains(QStringLiteral("Quick access hover shortcuts armed"));
                },
                10000))
                << instance.log().toStdString();
            xdotool({"key", "ctrl+p"});
            ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access item pinned")))
                << instance.log().toStdString();
            // The pin is the new window of ours that is no card panel.
            ASSERT_TRUE(waitServing(
                instance.app,
                [&] {
                    for (const QString& id : ownWindows(instance.app.processId())) {
                        const QRect r = recordingWindowGeometry(id);
                        if (!before.contains(id) && !r.isEmpty() && r.topLeft() != QPoint(0, 0) &&
                            !r.contains(card)) {
                            ourWindow = r;
                            return true;
                        }
                    }
                    return false;
                },
                10000))
                << instance.log().toStdString();
            xdotool({"mousemove", "--sync", "5", "5"});
        }
    }

    const QRect screen(0, 0, 1920, 1080);
    const QRect area =
        row.wholeScreen ? screen
        : ourWindow.isEmpty()
            ? QRect(300, 200, 800, 600)
            : ourWindow.adjusted(-300, -200, 300, 200).intersected(screen.adjusted(1, 1, -1, -1));
    // The clock beside our window, inside the rectangle, over everything.
    CounterClock::Window clock(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint);
    const QSize clockSize = clock.size();
    const QRect clockRect = ourWindow.isEmpty() || ourWindow.left() - area.left() < 220
                                ? QRect(area.center() - QPoint(clockSize.width() / 2, 75), clockSize)
                                : QRect(QPoint(area.left() + 10, area.top() + 10), clockSize);
    clock.move(clockRect.topLeft());
    clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clock));
    // Across the pin's lower edge, beneath it: a managed window that never takes the focus.
    CounterClock::Window across(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    across.setAttribute(Qt::WA_ShowWithoutActivating);
    const QRect acrossRect(QPoint(ourWindow.left() + 40, ourWindow.bottom() + 1 - CounterClock::height / 2),
                           clockSize);
    const bool readsAcross = row.ours == Ours::pin && area.contains(acrossRect);
    if (readsAcross) {
        across.move(acrossRect.topLeft());
        across.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&across));
    }

    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"),
                                    row.wholeScreen ? QPoint(1, 1) : area.topLeft(),
                                    row.wholeScreen ? QPoint(1919, 1079) : area.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    if (row.ours == Ours::bar) {
        ASSERT_TRUE(waitServing(
            instance.app,
            [&] { return screen.contains(instance.controls()) && !instance.controls().isEmpty(); }, 5000));
    }
    // Drawing while it records: the bar's pen, the popover's pencil, and drags of a warped pointer.
    const QRect strokeBand(40, 40, 260, 100); // area coordinates, clear of the clock
    if (row.ours == Ours::drawing) {
        const QList<QRect> pen = instance.awaitControl(QStringLiteral("Enable annotations"));
        ASSERT_FALSE(pen.isEmpty());
        pressAt(pen.first().center());
        const QList<QRect> pencil = instance.awaitControl(QStringLiteral("Pencil"));
        ASSERT_FALSE(pencil.isEmpty()) << instance.log().toStdString();
        pressAt(pencil.first().center());
        ASSERT_TRUE(instance.waitForLog(
            QStringLiteral("Annotation overlay tool applied {enabled=true, tool=pencil}"), 5000))
            << instance.log().toStdString();
        for (int y = 60; y <= 120; y += 30)
            drag(area.topLeft() + QPoint(60, y), area.topLeft() + QPoint(280, y + 10));
        EXPECT_TRUE(waitServing(
            instance.app, [&] { return strokePixels(rootGrab(area), strokeBand) > 200; }, 5000))
            << instance.log().toStdString();
        xdotool({"mousemove", "5", "5"});
    }
    // Some seconds of it: the figure is taken against the seconds the log says it recorded.
    QTest::qWait(4000);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const auto recorded = recordedSeconds(instance.log());
    ASSERT_TRUE(recorded);
    const CounterClock::Frames kept = CounterClock::framesOf(
        CounterClock::readMovie(movies.first(), clockRect.translated(-area.topLeft())));
    const double asked = *recorded * fps;
    const double composeMs = frameDiagnostic(instance.log(), QStringLiteral("composeMs"));
    const double longestComposeMs = frameDiagnostic(instance.log(), QStringLiteral("composeMs"), true);
    std::cout << row.name << (composited ? " composited: " : " bare: ") << kept.changes << " changes of "
              << asked << " frames asked for, composing " << composeMs << " ms a frame (at most "
              << longestComposeMs << ")\n";
    // A recording that composes every frame the slow way keeps about a tenth of them. Over a
    // window redrawing all of itself the machine does much more a frame (that window's painting,
    // a compositing manager's, and under one ours reads all of that window): less at load.
    const double keeps = row.beneath == FrameRateRow::Beneath::redrawing ? 0.4 : 0.6;
    EXPECT_GT(kept.changes, keeps * asked)
        << row.name << ": " << kept.changes << " changes of " << asked << " frames asked for\n"
        << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
    if (readsAcross) {
        const CounterClock::Frames edge = CounterClock::framesOf(
            CounterClock::readMovie(movies.first(), acrossRect.translated(-area.topLeft())), true);
        // Beneath the pin and beside it the window is read at once.
        std::cout << "  across the pin's edge: " << edge.mixed << " of " << edge.frames << " frames differ, "
                  << edge.apart << " by more than a tick\n";
        EXPECT_GT(edge.frames, keeps * asked);
        EXPECT_LE(edge.mixed, edge.frames / 50)
            << edge.mixed << " of " << edge.frames << " frames mix two moments";
    }
    if (row.ours == Ours::drawing) {
        QTemporaryDir dir;
        const QImage last = movieLastFrame(movies.first(), dir.path());
        ASSERT_FALSE(last.isNull());
        EXPECT_GT(strokePixels(last, strokeBand), 200);
    }
    // Ours is left out: from the first frame on, the movie shows the window beneath it, never a
    // stand-in there. Points across the pin, clear of the clocks.
    if (row.ours == Ours::pin) {
        const QRect beneath = ourWindow.adjusted(8, 8, -8, -CounterClock::height) & area;
        ASSERT_FALSE(beneath.isEmpty());
        const auto first = movieFirstFrames(movies.first(), beneath.translated(-area.topLeft()), 12);
        ASSERT_EQ(first.size(), 12u);
        for (size_t n = 0; n < first.size(); ++n)
            for (const QPoint at : {QPoint(0, 0), QPoint(beneath.width() / 2, beneath.height() / 2),
                                    QPoint(beneath.width() - 1, beneath.height() - 1),
                                    QPoint(beneath.width() - 1, 0), QPoint(0, beneath.height() - 1)}) {
                if (clockRect.contains(beneath.topLeft() + at))
                    continue;
                const QColor c = first[n].pixelColor(at);
                if (row.beneath == FrameRateRow::Beneath::terminal)
                    continue; // below, against the last frame
                // The stripes are grey, blurred together at their edges by the encoder.
                const bool shown = row.beneath == FrameRateRow::Beneath::slowClient
                                       ? std::abs(c.red() - c.green()) < 30 &&
                                             std::abs(c.green() - c.blue()) < 30 && c.green() > 60 &&
                                             c.green() < 190
                                   : row.beneath == FrameRateRow::Beneath::redrawing
                                       ? std::any_of(redrawnColours.begin(), redrawnColours.end(),
                                                     [&](const QColor& b) { return near(c, b); })
                                       : near(c, stillBackdrop);
                EXPECT_TRUE(shown) << "frame " << n << " at " << at.x() << "," << at.y() << " shows "
                                   << c.name().toStdString();
            }
        // The terminal is still: the first frames beneath the pin are its last, text and all.
        if (row.beneath == FrameRateRow::Beneath::terminal) {
            QTemporaryDir dir;
            const QImage last =
                movieLastFrame(movies.first(), dir.path()).copy(beneath.translated(-area.topLeft()));
            ASSERT_EQ(last.size(), beneath.size());
            for (size_t n = 0; n < first.size(); ++n) {
                int differing = 0, samples = 0;
                for (int y = 0; y < last.height(); y += 2)
                    for (int x = 0; x < last.width(); x += 2, ++samples)
                        differing += std::abs(qGray(first[n].pixel(x, y)) - qGray(last.pixel(x, y))) > 80;
                EXPECT_LT(differing, samples / 50) << "frame " << n << ": " << differing << " of " << samples
                                                   << " pixels beneath the pin differ from the terminal's";
            }
        }
    }
    // Nothing of ours in the rectangle: nothing to compose out of its frames.
    if (!row.wholeScreen && row.ours == Ours::nothing) {
        EXPECT_GE(composeMs, 0);
        EXPECT_LT(composeMs, 3.0)
            << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
    }
}

class RecordingStillScreenProcess : public ::testing::TestWithParam<bool> {};

// A still screen asks for no frames but the half-second ones, under a compositor too.
TEST_P(RecordingStillScreenProcess, AStillScreenLeavesMostDeadlinesIdle) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance(
        {{QStringLiteral("recording.captureAudio"), false}, {QStringLiteral("recording.fps"), 30}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.recordArea({300, 200}, {1099, 799}, 4000)) << instance.log().toStdString();
    const double idle = frameDiagnostic(instance.log(), QStringLiteral("idleFrames"));
    const double received = frameDiagnostic(instance.log(), QStringLiteral("receivedFrames"));
    std::cout << (GetParam() ? "composited: " : "bare: ") << idle << " idle deadlines, " << received
              << " frames grabbed\n";
    EXPECT_GT(idle, 2 * received)
        << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingStillScreenProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });

INSTANTIATE_TEST_SUITE_P(
    , RecordingFrameRateProcess,
    ::testing::Combine(::testing::Values(false, true),
                       ::testing::Values(FrameRateRow{"WholeScreen", true, Ours::nothing, 30},
                                         FrameRateRow{"WholeScreenWithTheBar", true, Ours::bar, 30},
                                         FrameRateRow{"WholeScreenWithACard", true, Ours::card, 30},
                                         FrameRateRow{"WholeScreenWithAPin", true, Ours::pin, 30},
                                         FrameRateRow{"Area", false, Ours::nothing, 60},
                                         FrameRateRow{"AreaWithACard", false, Ours::card, 60},
                                         FrameRateRow{"AreaWithAPin", false, Ours::pin, 60},
                                         FrameRateRow{"AreaWithAPinOverATerminal", false, Ours::pin, 30,
                                                      FrameRateRow::Beneath::terminal},
                                         FrameRateRow{"AreaWithAPinOverARedrawingWindow", false, Ours::pin,
                                                      30, FrameRateRow::Beneath::redrawing},
                                         FrameRateRow{"AreaWithAPinOverASlowClient", false, Ours::pin, 60,
                                                      FrameRateRow::Beneath::slowClient},
                                         FrameRateRow{"AreaWhileDrawing", false, Ours::drawing, 60})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param) ? "Composited" : "Bare") + std::get<1>(test.param).name;
    });

class RecordingRootColourProcess : public ::testing::TestWithParam<bool> {};

// A desktop of one plain colour (no wallpaper pixmap) and a quick-access card over the recorded
// area: the movie shows the desktop as the screen does, and beneath the card the same colour.
TEST_P(RecordingRootColourProcess, WhereTheDesktopShowsTheMovieIsNeverBlack) {
    ASSERT_TRUE(succeeds(QStringLiteral("xsetroot"), {"-solid", "#3070c0"}));
    const auto blackAgain = qScopeGuard([] { succeeds(QStringLiteral("xsetroot"), {"-solid", "black"}); });
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    showQuickAccessCards(instance.home, 60.0);
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access panel settled")))
        << instance.log().toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint card(available.right() + 1 - 20 - 102, available.bottom() - 20 - 12 - 56);
    const QRect area(1400, 640, 500, 420);
    const QPoint desktop(1450, 690);
    QImage screen;
    ASSERT_TRUE(instance.recordArea(area.topLeft(), area.bottomRight(), [&] {
        QTest::qWait(1500);
        screen = rootGrab(QRect(0, 0, 1920, 1080));
    })) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QImage frame = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(frame.isNull());
    const QColor shown = screen.pixelColor(desktop);
    ASSERT_GT(shown.red() + shown.green() + shown.blue(), 60) << "the desktop shows black";
    const auto near = [&](QPoint p) {
        const QColor c = frame.pixelColor(p - area.topLeft());
        return std::abs(c.red() - shown.red()) < 24 && std::abs(c.green() - shown.green()) < 24 &&
               std::abs(c.blue() - shown.blue()) < 24;
    };
    EXPECT_TRUE(near(desktop)) << frame.pixelColor(desktop - area.topLeft()).name().toStdString() << " for "
                               << shown.name().toStdString();
    EXPECT_TRUE(near(card)) << frame.pixelColor(card - area.topLeft()).name().toStdString() << " for "
                            << shown.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingRootColourProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });
