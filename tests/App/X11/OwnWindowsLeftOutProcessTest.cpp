// Our editors are not in the picture a person takes: a full-screen capture and an area dragged on
// the frozen screen show what lies beneath them, under a compositing manager that fades a window
// away as under none.
#include "EditorProcessSupport.h"

#include "support/TestMovies.h"
#include "support/TestWindowProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace {

class OwnWindowsLeftOutProcess : public EditorProcess {
protected:
    QStringList files() const {
        return QDir(home.filePath(QStringLiteral("Out")))
            .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
    }
    // The file the next capture writes; null when none comes.
    QImage awaitNewFile(qsizetype before) {
        if (!waitWhileRunning(
                app, [&] { return files().size() > before; }, 15000))
            return {};
        const QString path = home.filePath(QStringLiteral("Out/") + files().last());
        // Written whole once it reads.
        QImage image;
        waitWhileRunning(
            app, [&] { return !(image = QImage(path)).isNull(); }, 5000);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage captureFullScreen() {
        const qsizetype before = files().size();
        xdotool({"mousemove", "--sync", "5", "5"});
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")))
            return {};
        return awaitNewFile(before);
    }
    // An area dragged on the frozen screen, in region mode.
    QImage captureFrozenArea(const QRect& area) {
        const qsizetype before = files().size();
        const QString started = QStringLiteral("Area selection session started");
        const int sessions = int(logText(home).count(started));
        xdotool({"mousemove", "--sync", "5", "5"});
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/application")) ||
            !waitLog(started, sessions + 1) ||
            !waitServing(
                app, [&] { return selectionOverlayReady(logText(home)); }, 15000))
            return {};
        const QString region = QStringLiteral("Area selection interaction mode toggled {mode=manual}");
        const int toggles = int(logText(home).count(region));
        xdotool({"key", "Tab"});
        if (!waitLog(region, toggles + 1))
            return {};
        drag(area.topLeft(), area.bottomRight()); // the selection takes in the pixel it ends on
        return awaitNewFile(before);
    }
};

// Another program's InputOnly window over `rect`, at the top of the stack: it takes input there and
// draws nothing (KWin keeps one over each frame it decorates with Breeze).
class InputOnlyProbe {
public:
    explicit InputOnlyProbe(const QRect& rect) : m_c(xcb_connect(nullptr, nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_window = xcb_generate_id(m_c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(m_c, 0, m_window, root, qint16(rect.x()), qint16(rect.y()), quint16(rect.width()),
                          quint16(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(m_c, m_window);
    }
    ~InputOnlyProbe() { xcb_disconnect(m_c); }
    InputOnlyProbe(const InputOnlyProbe&) = delete;
    InputOnlyProbe& operator=(const InputOnlyProbe&) = delete;

    bool viewable() const {
        auto* state = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_window), nullptr);
        const bool is = state && state->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(state);
        return is;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
};

// Sampled pixels of `image` in `area` that differ from `plain`.
int differing(const QImage& image, const QImage& plain, const QRect& area, int* samples) {
    int n = 0;
    *samples = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            ++*samples;
            n += image.pixel(x, y) != plain.pixel(x, y);
        }
    return n;
}

} // namespace

// An annotation editor and a video editor open over another program's window: the full-screen
// capture, and an area over both dragged on the frozen screen, show that window as a capture with
// none of ours open had it, and the editors come back after each; so too with another program's
// InputOnly window over them.
TEST_P(OwnWindowsLeftOutProcess, FullScreenAndFrozenAreaCapturesShowNoneOfOurEditors) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("afterCaptureActions"), QByteArray(R"({"save":{"screenshot":true}})"));
        d.set(QStringLiteral("screenshot.freezeArea"), true);
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindowProcess other(TestWindowProcess::Options::backdrop(screen));
    ASSERT_TRUE(other.waitUntilShown());
    ASSERT_TRUE(start()) << logText(home).toStdString();
    // What the screen shows without our windows: the backdrop's pattern as it draws itself (KWin
    // may hold the screen black for a while first, the backdrop is black until it has drawn, and
    // mutter may start fading it in only after the screen first held still), in a picture the
    // next one repeats.
    X11ScreenCaptureBackend backend;
    const QRect middle =
        screen.adjusted(screen.width() / 4, screen.height() / 4, -screen.width() / 4, -screen.height() / 4);
    const auto showsBackdrop = [&](const QImage& picture) {
        const QImage seen = picture.copy(middle).convertToFormat(QImage::Format_RGB32);
        bool patterned = false;
        for (int i = 1; i < 16 && !patterned; ++i)
            patterned = seen.pixel(i * 37, i * 23) != seen.pixel(0, 0);
        return patterned && seen == ownPixels(backend, QString::number(other.windowID()), middle);
    };
    QImage plain;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            const QImage again = captureFullScreen();
            const bool same = again == plain && showsBackdrop(again);
            plain = again;
            return same;
        },
        20000))
        << "the backdrop never showed still";
    ASSERT_EQ(plain.size(), screen.size()) << logText(home).toStdString();

    QString annotation, video;
    ASSERT_TRUE(openBothEditors(QStringLiteral("left-out.png"), {900, 600}, annotation, video));
    const QRect editors = (geometryOf(annotation) | geometryOf(video)).adjusted(-40, -60, 40, 40) & screen;
    // Both show whole, their opening animations ended: the capture hides them from the full
    // picture. The video editor, opened last and over the other, shows as it draws itself.
    const auto shown = [&] {
        settledScreen(editors);
        return screenShowsOwnPixels(backend, video, geometryOf(video));
    };
    ASSERT_TRUE(waitServing(app, shown, 10000)) << "the editors never showed";

    struct Row {
        const char* name;
        std::function<QImage()> capture;
        QRect area; // of the screen, where the file shows it
    };
    // Made anew over the whole screen for each capture, above the editors that came back.
    std::optional<InputOnlyProbe> probe;
    const auto underProbe = [&](std::function<QImage()> capture) {
        return [&, capture] {
            probe.reset();
            probe.emplace(screen);
            if (!waitServing(
                    app, [&] { return probe->viewable(); }, 10000))
                return QImage();
            return capture();
        };
    };
    const std::vector<Row> rows{
        {"full screen", [&] { return captureFullScreen(); }, screen},
        {"area on the frozen screen", [&] { return captureFrozenArea(editors); }, editors},
        {"full screen, an InputOnly window over the editors", underProbe([&] { return captureFullScreen(); }),
         screen},
        {"area on the frozen screen, an InputOnly window over the editors",
         underProbe([&] { return captureFrozenArea(editors); }), editors},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage taken = row.capture();
        ASSERT_EQ(taken.size(), row.area.size()) << logText(home).toStdString();
        const QImage expected = plain.copy(row.area);
        int samples = 0;
        const int off = differing(taken, expected, editors.translated(-row.area.topLeft()), &samples);
        if (off >= samples / 200) {
            const QString shot = QDir::temp().filePath(QStringLiteral("own-windows-in-the-picture.png"));
            taken.save(shot);
            const QString reference = QDir::temp().filePath(QStringLiteral("own-windows-left-out.png"));
            expected.save(reference);
            ADD_FAILURE() << off << " of " << samples
                          << " sampled pixels show our editors or what they left, in " << shot.toStdString()
                          << " (without them: " << reference.toStdString() << ")\n"
                          << logText(home).right(3000).toStdString();
        }
        EXPECT_FALSE(logText(home).contains(QStringLiteral("Capture goes on before the screen was seen")))
            << logText(home).right(3000).toStdString();
        EXPECT_TRUE(waitServing(app, shown, 10000)) << "the editors did not come back";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, OwnWindowsLeftOutProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });
