#include "VideoEditorProcess.h"

#include "Shared/Models/SystemColors.h"

#include <QImage>
#include <xcb/xcb.h>

namespace {

// The width and height of the movie's first video stream, as ffprobe reads them.
QSize probedSize(const QString& path) {
    const QStringList parts = ffprobeOutput({"-select_streams", "v:0", "-show_entries", "stream=width,height",
                                             "-of", "csv=p=0:s=x", path})
                                  .split(u'x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The movie's first frame, decoded by ffmpeg.
QImage firstFrame(const QString& movie, const QString& png) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", movie, "-frames:v", "1", png});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(png);
}

bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

// Whether a mapped override-redirect window (a popup: a menu's list, a tooltip) covers `p`.
bool popupCovers(QPoint p) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool covered = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !covered; ++i) {
                auto* attributes =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
                auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
                covered = attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                          attributes->override_redirect &&
                          QRect(geometry->x, geometry->y, geometry->width, geometry->height).contains(p);
                std::free(attributes);
                std::free(geometry);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return covered;
}

// An editor on a 640 × 360 blue movie, its facts loaded, with the keys; the saves replace `movie`.
// A window without the bottom bar has no save to reach, so the roads are skipped there.
class ExportPanelsRoads : public VideoEditorProcess {
protected:
    QString openEditor() {
        writeDefaults();
        movie = home.filePath(QStringLiteral("clip.mp4"));
        EXPECT_TRUE(makeMovie(movie, {640, 360}, QStringLiteral("0x3050d0"), 2));
        EXPECT_TRUE(start());
        EXPECT_TRUE(send(home, movie));
        EXPECT_TRUE(awaitEditors(1)) << logText(home).toStdString();
        EXPECT_TRUE(waitLog(QStringLiteral("Video metadata loaded"))) << logText(home).toStdString();
        const QString editor = editors().value(0);
        EXPECT_TRUE(activateAndAwaitFocus(editor));
        return editor;
    }
    std::optional<QRect> shown(const QString& name, const QString& description = {},
                               AtspiRole role = ATSPI_ROLE_INVALID) {
        return accessibleOnScreen(app.processId(), name, description, role);
    }
    std::optional<QRect> awaitShown(const QString& name, const QString& description = {},
                                    AtspiRole role = ATSPI_ROLE_INVALID) {
        std::optional<QRect> found;
        waitWhileRunning(
            app, [&] { return bool(found = shown(name, description, role)); }, 15000);
        return found;
    }
    // Ctrl+S, then Replace Original on the sheet; true once the file has `size`.
    bool replaceOriginal(const QString& editor, QSize size) {
        if (!activateAndAwaitFocus(editor))
            return false;
        key(QStringLiteral("ctrl+s"));
        if (!waitWhileRunning(
                app, [&] { return pressButton(app.processId(), QStringLiteral("Replace Original")); }, 15000))
            return false;
        return waitWhileRunning(
            app, [&] { return probedSize(movie) == size; }, 90000);
    }
    QString movie;
};

// Ctrl+B shows the left column; the first gradient tile frames the movie on pink to orange with
// 24 pixels on each side, and the replaced file is that much larger with pink in its corner.
TEST_P(ExportPanelsRoads, FirstGradientFramesTheSavedMovie) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    if (!awaitShown(QStringLiteral("Convert")))
        GTEST_SKIP() << "the editor window has no bottom bar to save from";
    ASSERT_FALSE(shown(QStringLiteral("Pink to Orange"), QStringLiteral("Gradients")))
        << "the left column starts hidden";
    key(QStringLiteral("ctrl+b"));
    // The column slides in: its tiles are clicked where they come to rest.
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"))) << logText(home).toStdString();
    const auto tile = awaitShown(QStringLiteral("Pink to Orange"), QStringLiteral("Gradients"));
    ASSERT_TRUE(tile) << "Ctrl+B shows no gradient tiles\n" << logText(home).toStdString();
    clickAt(tile->center());
    ASSERT_TRUE(waitUntil([&] { return windowTitle(editor).contains(u'*'); }, 5000))
        << "the click leaves the document unedited";

    ASSERT_TRUE(replaceOriginal(editor, {688, 408}))
        << "size " << probedSize(movie).width() << "x" << probedSize(movie).height() << "\n"
        << logText(home).toStdString();
    const QImage frame = firstFrame(movie, home.filePath(QStringLiteral("first.png")));
    ASSERT_EQ(frame.size(), QSize(688, 408));
    EXPECT_TRUE(near(frame.pixelColor(3, 3), SystemColors::pink()))
        << frame.pixelColor(3, 3).name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(344, 204), QColor(0x30, 0x50, 0xd0)))
        << "the movie sits in the middle: " << frame.pixelColor(344, 204).name().toStdString();
}

// The export panel's dimensions tab and its menu's 50 % item: the replaced movie is half the size.
TEST_P(ExportPanelsRoads, HalfSizePresetHalvesTheSavedMovie) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    if (!awaitShown(QStringLiteral("Convert")))
        GTEST_SKIP() << "the editor window has no bottom bar to save from";
    const auto tab = awaitShown(QStringLiteral("Dimensions"), QStringLiteral("640 × 360 (16:9)"));
    ASSERT_TRUE(tab) << logText(home).toStdString();
    clickAt(tab->center());
    // The menu of the open tab, which the accessibility bus names by its current item.
    const auto menu = awaitShown(QStringLiteral("Original (640×360)"), {}, ATSPI_ROLE_COMBO_BOX);
    ASSERT_TRUE(menu) << "the tab shows no size menu";
    clickAt(menu->center());
    const auto half = awaitShown(QStringLiteral("50% (320×180)"));
    ASSERT_TRUE(half) << "the menu's list shows no 50 %";
    clickAt(half->center());
    ASSERT_TRUE(awaitShown(QStringLiteral("Dimensions"), QStringLiteral("320 × 180 (16:9)")))
        << "the tab's summary does not follow the menu";

    EXPECT_TRUE(replaceOriginal(editor, {320, 180}))
        << "size " << probedSize(movie).width() << "x" << probedSize(movie).height() << "\n"
        << logText(home).toStdString();
}

// The wheel over the size menu passes it by while the menu has no focus, and changes the size
// only once a click gave the menu the focus.
TEST_P(ExportPanelsRoads, TheWheelOverTheSizeMenuChangesNothingUnlessTheMenuHasTheFocus) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    // The hosted cloud at its default address has no service: the bar offers no upload.
    if (awaitShown(QStringLiteral("Convert"))) {
        EXPECT_FALSE(shown(QStringLiteral("Upload to Cloud"))) << "a cloud button for a cloud nobody runs";
    }
    const QString wide = QStringLiteral("640 × 360 (16:9)");
    const auto tab = awaitShown(QStringLiteral("Dimensions"), wide);
    ASSERT_TRUE(tab) << logText(home).toStdString();
    clickAt(tab->center());
    const QString original = QStringLiteral("Original (640×360)");
    const auto menu = awaitShown(original, {}, ATSPI_ROLE_COMBO_BOX);
    ASSERT_TRUE(menu) << "the tab shows no size menu";
    const auto wheelOver = [](QPoint p, int notches) {
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        for (int notch = 0; notch < notches; ++notch)
            xdotool({"click", "5"});
    };

    wheelOver(menu->center(), 3);
    // The tab closed by a click after the notches: the notches were handled before it.
    clickAt(tab->center());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return !shown(original, {}, ATSPI_ROLE_COMBO_BOX); }, 15000))
        << "the tab did not close; the summary reads "
        << (shown(QStringLiteral("Dimensions"), QStringLiteral("360 × 360 (1:1)")) ? "1:1" : "?");
    EXPECT_TRUE(shown(QStringLiteral("Dimensions"), wide)) << "the wheel changed the size";

    // A click gives the menu the focus (Escape closes its list); the wheel then steps its choice.
    clickAt(tab->center());
    ASSERT_TRUE(awaitShown(original, {}, ATSPI_ROLE_COMBO_BOX));
    clickAt(menu->center());
    const auto item = awaitShown(QStringLiteral("1:1 (360×360)"));
    ASSERT_TRUE(item && waitWhileRunning(
                            app, [&] { return popupCovers(item->center()); }, 15000))
        << "the menu's list did not open";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return !popupCovers(item->center()); }, 15000))
        << "Escape left the list open";
    wheelOver(menu->center(), 1);
    EXPECT_TRUE(awaitShown(QStringLiteral("Dimensions"), QStringLiteral("360 × 360 (1:1)")))
        << "the focused menu did not take the wheel";
}

INSTANTIATE_TEST_SUITE_P(Compositing, ExportPanelsRoads, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "xcompmgr" : "plain"; });

} // namespace
