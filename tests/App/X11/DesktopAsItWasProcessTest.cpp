// A capture leaves our windows out of the picture and the person's desktop as it was: the same
// stacking, the same active window, our windows on their workspaces in their states, whatever
// lies beneath them (the root's background, a desktop window and a program that paint each
// exposure late) and whatever state they are in, on each road.
#include "AreaCaptureSupport.h"
#include "EditorProcessSupport.h"

#include "support/TestMovies.h"
#include "support/TestWallpaper.h"

#include "Platform/X11/XcbProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* display() {
    static xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    return c;
}

xcb_atom_t atomNamed(const char* name) {
    const auto reply = xcbReply(xcb_intern_atom_reply, display(),
                                xcb_intern_atom(display(), 0, uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(display())).data->root;
}

std::vector<uint32_t> values(xcb_window_t w, const char* property, xcb_atom_t type) {
    const auto reply = xcbReply(xcb_get_property_reply, display(),
                                xcb_get_property(display(), 0, w, atomNamed(property), type, 0, 4096));
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

std::string atomName(xcb_atom_t a) {
    const auto reply = xcbReply(xcb_get_atom_name_reply, display(), xcb_get_atom_name(display(), a));
    return reply ? std::string(xcb_get_atom_name_name(reply.get()),
                               size_t(xcb_get_atom_name_name_length(reply.get())))
                 : std::string();
}

bool onScreen(uint32_t w);

// What the manager says of the desktop: what a capture must leave as it was. The stacking of the
// windows that show: where a minimised one or one on another workspace sits is the manager's own.
struct Desk {
    std::vector<uint32_t> stacking;
    uint32_t active = 0;
    std::map<uint32_t, std::pair<std::optional<uint32_t>, std::set<std::string>>> ours; // desktop, states
    bool operator==(const Desk&) const = default;
};

Desk readDesk(const std::vector<uint32_t>& ours) {
    Desk d;
    // As the server stacks them (icewm's list lags behind its raises).
    std::vector<xcb_window_t> shown;
    for (uint32_t w : values(rootWindow(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW))
        if (onScreen(w))
            shown.push_back(w);
    for (xcb_window_t w : XcbProperties::serverStacking(display(), rootWindow(), shown))
        d.stacking.push_back(w);
    const auto active = values(rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    d.active = active.empty() ? 0 : active.front();
    for (uint32_t w : ours) {
        const auto desktop = values(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
        std::set<std::string> states;
        for (uint32_t a : values(w, "_NET_WM_STATE", XCB_ATOM_ATOM))
            if (const std::string name = atomName(a); name != "_NET_WM_STATE_FOCUSED")
                states.insert(name);
        d.ours[w] = {desktop.empty() ? std::nullopt : std::optional(desktop.front()), states};
    }
    return d;
}

std::string describe(const Desk& d) {
    std::string s = "stacking";
    for (uint32_t w : d.stacking)
        s += " " + std::to_string(w);
    s += "; active " + std::to_string(d.active);
    for (const auto& [w, state] : d.ours) {
        s += "; " + std::to_string(w) + " on " + (state.first ? std::to_string(*state.first) : "-");
        for (const std::string& name : state.second)
            s += " " + name;
    }
    return s;
}

// Asks the manager, as a pager, to add or remove states of `w`.
void askState(uint32_t w, bool add, const char* first, const char* second = nullptr) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atomNamed("_NET_WM_STATE");
    e.data.data32[0] = add ? 1 : 0;
    e.data.data32[1] = atomNamed(first);
    e.data.data32[2] = second ? atomNamed(second) : 0;
    e.data.data32[3] = 2;
    xcb_send_event(display(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(display());
}

bool hasState(uint32_t w, const char* name) {
    const auto states = values(w, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::ranges::count(states, atomNamed(name)) > 0;
}

// The client area of `w` in root pixels.
QRect clientRect(uint32_t w) {
    const auto geometry = xcbReply(xcb_get_geometry_reply, display(), xcb_get_geometry(display(), w));
    const auto origin = xcbReply(xcb_translate_coordinates_reply, display(),
                                 xcb_translate_coordinates(display(), w, rootWindow(), 0, 0));
    return geometry && origin ? QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                              : QRect();
}

bool onScreen(uint32_t w) {
    const auto a =
        xcbReply(xcb_get_window_attributes_reply, display(), xcb_get_window_attributes(display(), w));
    const auto desktop = values(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    const auto current = values(rootWindow(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE && !hasState(w, "_NET_WM_STATE_HIDDEN") &&
           (desktop.empty() || current.empty() || desktop.front() == 0xffffffff ||
            desktop.front() == current.front());
}

// Another program's window painting each exposure `delayMs` late (zr_late_painter).
class LatePainter {
public:
    enum class Kind { normal, desktop, flat };
    LatePainter(const QRect& frame, Kind kind, int delayMs = 40) {
        m_process.start(QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) +
                            QStringLiteral("/tests/support/zr_late_painter"),
                        {QStringLiteral("%1,%2,%3,%4")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height()),
                         kind == Kind::desktop ? QStringLiteral("desktop")
                         : kind == Kind::flat  ? QStringLiteral("flat")
                                               : QStringLiteral("normal"),
                         QString::number(delayMs)});
        waitUntil([&] { return m_process.canReadLine(); }, 10000);
        m_window = QString::fromUtf8(m_process.readLine()).section(u' ', 1).trimmed().toUInt();
    }
    ~LatePainter() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(2000);
    }
    uint32_t window() const { return m_window; }
    // Its pattern at the root pixel `p`, its client at `origin`.
    static QRgb at(QPoint p, QPoint origin) {
        static constexpr QRgb colours[] = {0x2060a0, 0xe0c040, 0x40a060, 0xc03040,
                                           0x8040c0, 0x30b0b0, 0xf08020, 0x606060};
        const QPoint q = p - origin;
        return 0xff000000 | colours[(q.x() / 32 * 3 + q.y() / 32 * 5) % 8];
    }

private:
    QProcess m_process;
    uint32_t m_window = 0;
};

} // namespace

class DesktopAsItWasProcess : public EditorProcess {
protected:
    // The application capture from its link, the pointer out of the way, once its overlay can be
    // used.
    ::testing::AssertionResult openApplicationCapture() {
        const QString started = QStringLiteral("Area selection session started");
        const int sessions = int(logText(home).count(started));
        xdotool({"mousemove", "--sync", "5", "5"});
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/application")) ||
            !waitLog(started, sessions + 1))
            return ::testing::AssertionFailure() << "no selection session started";
        if (!waitServing(
                app, [&] { return selectionOverlayReady(logText(home)); }, 15000))
            return ::testing::AssertionFailure() << "the selection overlay never became ready";
        return ::testing::AssertionSuccess();
    }
};

// Our editors and the settings window over the root's background, a late desktop window or a late
// program, in each state a person leaves them in, taken by each road: each file shows what lies
// beneath them, and afterwards the manager stacks, focuses and keeps our windows as before.
TEST_P(DesktopAsItWasProcess, CapturesLeaveOurWindowsOutAndTheDesktopAsItWas) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("afterCaptureActions"), QByteArray(R"({"save":{"screenshot":true}})"));
        d.set(QStringLiteral("screenshot.freezeArea"), true);
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWallpaper wallpaper(QColor(0x33, 0x55, 0x77));
    ASSERT_TRUE(wallpaper.isSet());
    // The root as the manager shows it with no window on it (mutter and KWin draw a background of
    // their own).
    QImage bare;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage again = rootImage(screen);
            const bool same = !again.isNull() && again == bare;
            bare = again;
            return same;
        },
        10000));
    // The person's window, at the right, where it is not under our editors but in part.
    PickedWindow person(QRect(screen.width() - 420, 120, 360, 260));
    ASSERT_TRUE(person.placed);
    ASSERT_TRUE(start()) << logText(home).toStdString();

    QString annotation, video;
    ASSERT_TRUE(openBothEditors(QStringLiteral("as-it-was.png"), {700, 500}, annotation, video));
    const QString settingsTitle = QStringLiteral("General — Zelk Rovozizoro");
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/general")));
    const QString settings = awaitVisibleWindow(settingsTitle);
    ASSERT_FALSE(settings.isEmpty()) << logText(home).toStdString();
    const std::vector<uint32_t> ours{annotation.toUInt(), video.toUInt(), settings.toUInt()};
    const auto activate = [&](uint32_t w) {
        xdotool({"windowactivate", "--sync", QString::number(w)});
        return waitServing(
            app, [&] { return readDesk({}).active == w; }, 20000);
    };

    std::optional<LatePainter> desktopWindow, lateProgram;
    enum class Beneath { root, desktop, busyProgram };
    enum class State { plain, underActive, minimised, otherWorkspace, maximised, keptAbove };
    enum class Way { fullScreen, area, window };
    struct Row {
        const char* name;
        Beneath beneath;
        uint32_t window; // of ours, in `state`
        State state;
        Way way;
    };
    const uint32_t a = ours[0], v = ours[1], s = ours[2];
    const std::vector<Row> rows{
        {"root, plain, full screen", Beneath::root, v, State::plain, Way::fullScreen},
        {"root, video editor under the person's active window, area", Beneath::root, v, State::underActive,
         Way::area},
        {"root, settings kept above, window", Beneath::root, s, State::keptAbove, Way::window},
        {"late desktop, annotation editor minimised, full screen", Beneath::desktop, a, State::minimised,
         Way::fullScreen},
        {"late desktop, video editor on another workspace, window", Beneath::desktop, v,
         State::otherWorkspace, Way::window},
        {"late desktop, annotation editor maximised, area", Beneath::desktop, a, State::maximised, Way::area},
        {"late program, video editor maximised, full screen", Beneath::busyProgram, v, State::maximised,
         Way::fullScreen},
        {"late program, settings kept above, area", Beneath::busyProgram, s, State::keptAbove, Way::area},
        {"late program, annotation editor under the person's active window, window", Beneath::busyProgram, a,
         State::underActive, Way::window},
        {"late program, settings on another workspace, full screen", Beneath::busyProgram, s,
         State::otherWorkspace, Way::fullScreen},
    };
    X11ScreenCaptureBackend backend;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.beneath == Beneath::desktop && !desktopWindow) {
            desktopWindow.emplace(screen, LatePainter::Kind::desktop);
            ASSERT_NE(desktopWindow->window(), 0U);
        }
        if (row.beneath == Beneath::busyProgram && !lateProgram) {
            desktopWindow.reset();
            // Under our windows, over most of the screen's left part.
            lateProgram.emplace(QRect(20, 40, screen.width() * 2 / 3, screen.height() - 120),
                                LatePainter::Kind::normal);
            ASSERT_NE(lateProgram->window(), 0U);
        }
        // Each row from the same start: ours shown on this workspace, in their plain states, the
        // person's window under them and one of ours active.
        for (uint32_t w : ours) {
            xdotool({"set_desktop_for_window", QString::number(w), "0"});
            askState(w, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            askState(w, false, "_NET_WM_STATE_ABOVE");
        }
        if (lateProgram) {
            ASSERT_TRUE(activate(lateProgram->window()));
        }
        for (uint32_t w : ours)
            ASSERT_TRUE(activate(w)) << w;
        switch (row.state) {
        case State::plain:
            break;
        case State::underActive:
            ASSERT_TRUE(activate(row.window));
            ASSERT_TRUE(activate(person.process.windowID()));
            break;
        case State::minimised:
            xdotool({"windowminimize", "--sync", QString::number(row.window)});
            ASSERT_TRUE(waitServing(
                app, [&] { return !onScreen(row.window); }, 10000));
            break;
        case State::otherWorkspace:
            xdotool({"set_desktop_for_window", QString::number(row.window), "1"});
            ASSERT_TRUE(waitServing(
                app, [&] { return !onScreen(row.window); }, 10000));
            break;
        case State::maximised:
            askState(row.window, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            ASSERT_TRUE(waitServing(
                app, [&] { return hasState(row.window, "_NET_WM_STATE_MAXIMIZED_HORZ"); }, 10000));
            break;
        case State::keptAbove:
            askState(row.window, true, "_NET_WM_STATE_ABOVE");
            ASSERT_TRUE(waitServing(
                app, [&] { return hasState(row.window, "_NET_WM_STATE_ABOVE"); }, 10000));
            break;
        }
        // Shown whole and still: what a person looks at as they capture.
        std::vector<uint32_t> shown;
        for (uint32_t w : ours)
            if (onScreen(w))
                shown.push_back(w);
        QRect covered;
        for (uint32_t w : shown)
            covered |= clientRect(w);
        covered &= screen;
        // A window that left the screen had the focus: the manager gives it to another, read
        // before the video editor's level (kept above once active).
        if (row.state == State::minimised || row.state == State::otherWorkspace)
            waitServing(
                app,
                [&] {
                    const uint32_t active = readDesk({}).active;
                    return active != 0 && active != row.window;
                },
                5000);
        // The active video editor is kept above (until another program is active): once it is.
        if (readDesk({}).active == v) {
            ASSERT_TRUE(waitServing(
                app, [&] { return hasState(v, "_NET_WM_STATE_ABOVE"); }, 10000));
        }
        settledScreen(screen);
        const Desk before = readDesk(ours);
        ASSERT_TRUE(waitServing(
            app, [&] { return readDesk(ours) == before; }, 2000));

        QImage file;
        QRect where; // of the screen, that the file shows
        const int files = int(QDir(home.filePath(QStringLiteral("Out"))).entryList({"*.png"}).size());
        const QString putBack = QStringLiteral("Desktop put back as it was after the capture");
        const int putBacks = int(logText(home).count(putBack));
        switch (row.way) {
        case Way::fullScreen:
            where = screen;
            xdotool({"mousemove", "--sync", "5", "5"});
            ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
            break;
        case Way::area: {
            where = covered.isEmpty() ? QRect(40, 40, 400, 300) : covered.adjusted(8, 8, -8, -8);
            ASSERT_TRUE(openApplicationCapture());
            const QString region = QStringLiteral("Area selection interaction mode toggled {mode=manual}");
            const int toggles = int(logText(home).count(region));
            xdotool({"key", "Tab"});
            ASSERT_TRUE(waitLog(region, toggles + 1));
            dragAndHold(where.topLeft(), where.bottomRight() + QPoint(1, 1));
            break;
        }
        case Way::window: {
            const QRect target = clientRect(person.process.windowID());
            ASSERT_TRUE(openApplicationCapture());
            ASSERT_TRUE(pickWindowAt(app, home, target.center()));
            break;
        }
        }
        ASSERT_TRUE(waitWhileRunning(
            app,
            [&] { return QDir(home.filePath(QStringLiteral("Out"))).entryList({"*.png"}).size() > files; },
            15000))
            << logText(home).right(3000).toStdString();
        const QStringList written = QDir(home.filePath(QStringLiteral("Out")))
                                        .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
        const QString path = home.filePath(QStringLiteral("Out/") + written.first());
        ASSERT_TRUE(waitUntil([&] { return !(file = QImage(path)).isNull(); }, 5000));
        file = file.convertToFormat(QImage::Format_RGB32);

        if (row.way == Way::window) {
            EXPECT_TRUE(person.isIn(file)) << logText(home).right(3000).toStdString();
        } else {
            ASSERT_EQ(file.size(), where.size()) << logText(home).right(3000).toStdString();
            // Where ours showed, what lies beneath: away from the person's window and the late
            // program's frame (and their shadows).
            const QRect personNear = clientRect(person.process.windowID()).adjusted(-60, -80, 60, 60);
            const std::optional<QRect> programClient =
                lateProgram ? std::optional(clientRect(lateProgram->window())) : std::nullopt;
            int samples = 0, off = 0;
            QPoint firstOff;
            for (int y = covered.top() + 4; y < covered.bottom() - 4; y += 7)
                for (int x = covered.left() + 4; x < covered.right() - 4; x += 7) {
                    const QPoint p(x, y);
                    if (!where.contains(p) || personNear.contains(p))
                        continue;
                    std::optional<QRgb> expected;
                    if (programClient && programClient->adjusted(-60, -80, 60, 60).contains(p)) {
                        if (programClient->adjusted(4, 4, -4, -4).contains(p))
                            expected = LatePainter::at(p, programClient->topLeft());
                    } else if (desktopWindow) {
                        expected = LatePainter::at(p, QPoint(0, 0));
                    } else {
                        expected = bare.pixel(p);
                    }
                    if (!expected)
                        continue;
                    ++samples;
                    // The root shows the wallpaper, or what the manager drew there with no window
                    // on it (KWin and mutter draw their own, the wallpaper where a window went).
                    const QRgb got = file.pixel(p - where.topLeft());
                    const bool root = !desktopWindow && *expected == bare.pixel(p);
                    if (got != *expected && !(root && got == wallpaper.colour().rgb()) && !off++)
                        firstOff = p;
                }
            if (samples == 0 || off * 100 > samples) {
                const QString shot = QDir::temp().filePath(QStringLiteral("desktop-as-it-was-%1-%2.png")
                                                               .arg(qgetenv("DISPLAY").mid(1))
                                                               .arg(&row - rows.data()));
                file.save(shot);
                ADD_FAILURE() << off << " of " << samples
                              << " sampled pixels where ours showed are not what lies "
                              << "beneath (first at " << firstOff.x() << "," << firstOff.y() << "), in "
                              << shot.toStdString() << "\n"
                              << logText(home).right(3000).toStdString();
            }
        }
        EXPECT_FALSE(logText(home).contains(QStringLiteral("Capture goes on before the screen was seen")))
            << logText(home).right(3000).toStdString();
        // As a person looks once the desktop has settled, and turns to another window only then.
        EXPECT_TRUE(waitLog(putBack, putBacks + 1)) << logText(home).right(3000).toStdString();
        Desk after;
        EXPECT_TRUE(waitServing(
            app, [&] { return (after = readDesk(ours)) == before; }, 5000))
            << "before: " << describe(before) << "\nafter:  " << describe(after) << "\n"
            << logText(home).right(4000).toStdString();
    }
}

// A window of one colour picked through Application Capture, on the frozen screen and on the live
// one, is its own pixels: none of the overlay's dim nor its outline around the picked window (a
// compositor shows the overlay's last frame a while after it has gone).
TEST_P(DesktopAsItWasProcess, ApplicationCaptureOfAFlatWindowIsItsOwnPixels) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const LatePainter flat(QRect(screen.width() / 3, screen.height() / 3, 400, 300), LatePainter::Kind::flat,
                           0);
    ASSERT_NE(flat.window(), 0U);
    // Where the manager shows it once it has framed it: KWin moves a window it frames after its first
    // paint, and a click where it was first seen misses it.
    const auto placedClient = [&]() -> std::optional<QRect> {
        const auto placed = windowPlacement(flat.window());
        if (!placed || !placed->managed())
            return std::nullopt;
        return QRect(placed->client.x, placed->client.y, placed->client.width, placed->client.height);
    };
    ASSERT_TRUE(waitUntil([&] { return placedClient().has_value(); }, 10000));
    for (const bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "live");
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
        writeDefaults([&](UserDefaults& d) {
            d.set(QStringLiteral("afterCaptureActions"), QByteArray(R"({"save":{"screenshot":true}})"));
            d.set(QStringLiteral("screenshot.freezeArea"), frozen);
        });
        // The instance started for this turn, not the one before it, has launched.
        const QString launched = QStringLiteral("App launch sequence started");
        const int launches = int(logText(home).count(launched));
        ASSERT_TRUE(start()) << logText(home).toStdString();
        ASSERT_TRUE(waitLog(launched, launches + 1, 30000)) << logText(home).toStdString();
        const QDir out(home.filePath(QStringLiteral("Out")));
        const qsizetype files = out.entryList({QStringLiteral("*.png")}).size();
        ASSERT_TRUE(openApplicationCapture());
        const std::optional<QRect> placed = placedClient();
        ASSERT_TRUE(placed);
        const QRect client = *placed;
        ASSERT_TRUE(pickWindowAt(app, home, client.center()));
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return out.entryList({QStringLiteral("*.png")}).size() > files; }, 15000))
            << logText(home).right(3000).toStdString();
        QImage file;
        const QString path =
            out.filePath(out.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time).first());
        ASSERT_TRUE(waitUntil([&] { return !(file = QImage(path)).isNull(); }, 5000));
        file = file.convertToFormat(QImage::Format_RGB32);
        // Every pixel of its client shows as it draws it, its outer ones too.
        qsizetype same = 0;
        for (int y = 0; y < file.height(); ++y)
            for (int x = 0; x < file.width(); ++x)
                same += file.pixel(x, y) == 0xff2060a0;
        if (same < qsizetype(client.width()) * client.height()) {
            const QString shot = QDir::temp().filePath(QStringLiteral("flat-window-%1-%2.png")
                                                           .arg(qgetenv("DISPLAY").mid(1))
                                                           .arg(frozen ? "frozen" : "live"));
            file.save(shot);
            ADD_FAILURE() << same << " of " << client.width() * client.height()
                          << " pixels of the window show its colour, in " << shot.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, DesktopAsItWasProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });
