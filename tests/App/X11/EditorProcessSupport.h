#pragma once

#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "support/FirstFound.h"
#include "support/TestCompositor.h"
#include "support/TestMovies.h"
#include "support/WaitUntil.h"
#include "support/X11WindowSearch.h"
#include "support/XTestPointer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <csignal>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

// The running editor driven as a person drives it: windows found by title, keys and clicks through
// xdotool, buttons through the accessibility bus.

// Our mapped windows whose title contains `name`.
inline QStringList visibleWindows(const QString& name) {
    return run(QStringLiteral("xdotool"),
               {"search", "--onlyvisible", "--name", QRegularExpression::escape(name)})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The first visible window named `name`, read in the same look that found it (a second look may
// miss it on a loaded display); NothingFound when none showed within `timeoutMs`. `only`: once it is
// the one window of that name that shows.
inline QString awaitVisibleWindow(const QString& name, int timeoutMs = 10000, bool only = false) {
    return awaitFirstFound(
        [&] { return visibleWindows(name); },
        [&](const QStringList& found) { return !only || onlyOne(found); },
        (only ? QStringLiteral("one window titled ") : QStringLiteral("a window titled ")) + name, timeoutMs);
}

inline QString awaitOnlyVisibleWindow(const QString& name, int timeoutMs = 10000) {
    return awaitVisibleWindow(name, timeoutMs, true);
}

// The mapped video editor windows of the process `pid`, found by their window role.
inline QStringList videoEditorWindowsOf(qint64 pid) {
    QStringList found;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"})
                .contains(QStringLiteral("\"video-editor\"")))
            found << id;
    return found;
}

// A video editor window of `pid` that is not among `known`; empty while there is none.
inline QString newVideoEditorWindow(qint64 pid, const QStringList& known) {
    for (const QString& id : videoEditorWindowsOf(pid))
        if (!known.contains(id))
            return id;
    return {};
}

// The unsaved-changes question of `app` once one shows; empty when none does.
inline QString awaitUnsavedChangesQuestion(QProcess& app, int timeoutMs = 10000) {
    QString sheet;
    waitServing(
        app,
        [&] {
            sheet = visibleWindows(QStringLiteral("Unsaved Changes")).value(0);
            return !sheet.isEmpty();
        },
        timeoutMs);
    return sheet;
}

inline bool isViewable(const QString& id) {
    return run(QStringLiteral("xwininfo"), {"-id", id}).contains(QStringLiteral("IsViewable"));
}

inline QRect geometryOf(const QString& id) {
    const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
    const auto field = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QString::fromLatin1(label)));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

inline QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline void key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

// Presses the push button named `name` of the process through the accessibility bus.
inline bool pressButton(qint64 pid, const QString& name) {
    std::function<bool(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
        GError* error = nullptr;
        bool done = false;
        gchar* own = atspi_accessible_get_name(node, &error);
        g_clear_error(&error);
        if (own && QString::fromUtf8(own) == name &&
            atspi_accessible_get_role(node, &error) == ATSPI_ROLE_PUSH_BUTTON) {
            if (AtspiAction* action = atspi_accessible_get_action_iface(node)) {
                done = atspi_action_do_action(action, 0, &error);
                g_object_unref(action);
            }
        }
        g_free(own);
        g_clear_error(&error);
        const int count = depth < 24 && !done ? atspi_accessible_get_child_count(node, &error) : 0;
        g_clear_error(&error);
        for (int i = 0; i < count && !done; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
                done = walk(child, depth + 1);
                g_object_unref(child);
            }
        g_clear_error(&error);
        return done;
    };
    bool pressed = false;
    forEachApplicationWhile(pid, [&](AtspiAccessible* app) {
        pressed = walk(app, 0);
        return !pressed;
    });
    return pressed;
}

// Where the process shows an accessible whose name fits `nameFits` and whose description fits
// `descriptionFits` (and whose role is `role`, unless that is left invalid), on the screen; nothing
// while it shows none.
inline std::optional<QRect>
accessibleOnScreenDescribed(qint64 pid, const std::function<bool(const QString&)>& nameFits,
                            const std::function<bool(const QString&)>& descriptionFits,
                            AtspiRole role = ATSPI_ROLE_INVALID) {
    std::optional<QRect> found;
    std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
        GError* error = nullptr;
        gchar* own = atspi_accessible_get_name(node, &error);
        g_clear_error(&error);
        gchar* about = atspi_accessible_get_description(node, &error);
        g_clear_error(&error);
        const bool roleFits = role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(node, &error) == role;
        g_clear_error(&error);
        if (own && about && roleFits && descriptionFits(QString::fromUtf8(about)) &&
            nameFits(QString::fromUtf8(own)))
            if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                    if (r->width > 0 && r->height > 0 &&
                        atspi_component_contains(component, r->x + r->width / 2, r->y + r->height / 2,
                                                 ATSPI_COORD_TYPE_SCREEN, &error))
                        found = QRect(r->x, r->y, r->width, r->height);
                    g_free(r);
                }
                g_clear_error(&error);
                g_object_unref(component);
            }
        g_free(own);
        g_free(about);
        const int count = depth < 30 && !found ? atspi_accessible_get_child_count(node, &error) : 0;
        g_clear_error(&error);
        for (int i = 0; i < count && !found; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
                walk(child, depth + 1);
                g_object_unref(child);
            }
        g_clear_error(&error);
    };
    forEachApplicationWhile(pid, [&](AtspiAccessible* app) {
        walk(app, 0);
        return !found;
    });
    return found;
}

// The same, described by `description` exactly.
inline std::optional<QRect> accessibleOnScreenWhere(qint64 pid,
                                                    const std::function<bool(const QString&)>& nameFits,
                                                    const QString& description,
                                                    AtspiRole role = ATSPI_ROLE_INVALID) {
    return accessibleOnScreenDescribed(
        pid, nameFits, [&](const QString& about) { return about == description; }, role);
}

// The accessible named `name` exactly, as above.
inline std::optional<QRect> accessibleOnScreen(qint64 pid, const QString& name, const QString& description,
                                               AtspiRole role = ATSPI_ROLE_INVALID) {
    return accessibleOnScreenWhere(
        pid, [&](const QString& own) { return own == name; }, description, role);
}

// The mapped top-level window `width` pixels wide (only popups and other override-redirect windows
// when asked): the popovers and lists, which stay out of the accessibility tree as popups do.
inline std::optional<QRect> mappedWindowOfWidth(int width, bool overrideRedirectOnly = false) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<QRect> found;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                auto* attributes =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
                auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
                if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    (!overrideRedirectOnly || attributes->override_redirect) && geometry->width == width)
                    found = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
                std::free(attributes);
                std::free(geometry);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return found;
}

inline QString sessionsRoot(const TempHome& home) {
    return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/AnnotationSessions"));
}

// What the editor's exporter makes of the session stored beside `file`.
inline std::optional<QImage> exportOfStoredSession(const TempHome& home, const QString& file) {
    AnnotationSessionStore store(sessionsRoot(home),
                                 {[] { return true; }, [](const QString&) { return true; }});
    const auto session = store.load(QUrl::fromLocalFile(file));
    if (!session)
        return std::nullopt;
    QImage original;
    if (!original.loadFromData(session->originalImageData))
        return std::nullopt;
    UserDefaults defaults(home.filePath(QStringLiteral("export-defaults.json")));
    AnnotateState state(std::make_shared<const QImage>(original), QUrl::fromLocalFile(file), std::nullopt,
                        std::nullopt, std::nullopt, false, defaults);
    state.restoreSession(*session);
    const auto snapshot = state.makeRenderSnapshot();
    return snapshot ? AnnotateExporter::renderFinalImage(*snapshot) : std::nullopt;
}

inline bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// The window `id`'s own pixels at `rect` of the screen (read through Composite, under whatever
// covers it); null when they cannot be read. The image Composite gives is the window with its
// visible decorations (_NET_FRAME_EXTENTS), whatever invisible borders the manager's frame has
// beyond them (mutter's). A window the manager left unframed (mutter's pins) has no decorations to
// announce.
inline QImage ownPixels(X11ScreenCaptureBackend& backend, const QString& id, const QRect& rect) {
    const auto placed = windowPlacement(id.toULong());
    if (!placed || (!placed->hasExtents && placed->frame != placed->client))
        return {};
    const QRect visible(placed->client.x - placed->left, placed->client.y - placed->top,
                        placed->client.width + placed->left + placed->right,
                        placed->client.height + placed->top + placed->bottom);
    WindowImageOptions options;
    options.includesShadow = false;
    const auto own = backend.captureWindowImage(quint32(id.toULong()), options);
    if (!own || own->size() != visible.size())
        return {};
    return own->copy(rect.translated(-visible.topLeft())).convertToFormat(QImage::Format_RGB32);
}

// Whether the screen shows, at `rect`, the window `id`'s own pixels there: a person sees that
// window there, not one of ours over it.
inline bool screenShowsOwnPixels(X11ScreenCaptureBackend& backend, const QString& id, const QRect& rect) {
    const QImage mine = ownPixels(backend, id, rect);
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return !mine.isNull() && mine == shown;
}

// The running application in a temporary home, optionally under a compositing manager.
class EditorProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
        }
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
        compositor.reset();
    }
    void writeDefaults(const std::function<void(UserDefaults&)>& more = {}) {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
        defaults.set(QStringLiteral("floatingScreenshot.enabled"), true);
        defaults.set(QStringLiteral("migration.quorDefaults.v1"), true);
        defaults.set(QStringLiteral("afterCaptureActions"),
                     QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
        defaults.set(QStringLiteral("floatingScreenshot.autoDismissDelay"), 600.0);
        if (more)
            more(defaults);
        defaults.synchronize();
    }
    bool start(const QProcessEnvironment& extra = {}) { return startAndAwaitLaunch(app, home, extra); }
    bool waitLog(const QString& text, int count = 1, int timeoutMs = 15000) {
        return waitWhileRunning(
            app, [&] { return logText(home).count(text) >= count; }, timeoutMs);
    }
    QString writePng(const QString& name, QSize size, QColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = home.filePath(name);
        image.save(path);
        return path;
    }
    // An annotation editor of a picture of `size` named `name`, then a video editor of a short
    // movie over it, opened from their files; their windows in `annotation` and `video`.
    ::testing::AssertionResult openBothEditors(const QString& name, QSize size, QString& annotation,
                                               QString& video) {
        if (!send(home, writePng(name, size, QColor(200, 40, 40))) ||
            (annotation = awaitVisibleWindow(name)).isEmpty())
            return ::testing::AssertionFailure() << "no annotation editor: " << logText(home).toStdString();
        const QString movie = home.filePath(QStringLiteral("clip.mp4"));
        if (!makeTestMovie(movie, QStringLiteral("640x360"), 3) || !send(home, movie) ||
            !waitServing(
                app, [&] { return !(video = videoEditorWindowsOf(app.processId()).value(0)).isEmpty(); },
                15000))
            return ::testing::AssertionFailure() << "no video editor: " << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The movie opened in the video editor with a zoom added: an unsaved change.
    ::testing::AssertionResult openChangedVideoEditor() {
        return openChangedVideoEditorOn(QStringLiteral("clip.mp4"), QStringLiteral("640x360"), 3);
    }
    // The movie `name` (made `size` and `seconds` long unless it is there) in the video editor,
    // with a zoom added.
    ::testing::AssertionResult openChangedVideoEditorOn(const QString& name, const QString& size,
                                                        int seconds) {
        const QString movie = home.filePath(name);
        if (!QFile::exists(movie) && !makeTestMovie(movie, size, seconds))
            return ::testing::AssertionFailure() << "no movie";
        const int loaded = int(logText(home).count(QStringLiteral("Video metadata loaded")));
        // The new window, beside any editor open already.
        const QStringList before = videoEditorWindowsOf(app.processId());
        QString editor;
        if (!send(home, movie) || !waitLog(QStringLiteral("Video metadata loaded"), loaded + 1) ||
            !waitServing(
                app,
                [&] {
                    for (const QString& id : videoEditorWindowsOf(app.processId()))
                        if (!before.contains(id))
                            editor = id;
                    return !editor.isEmpty();
                },
                15000))
            return ::testing::AssertionFailure() << "no video editor\n" << logText(home).toStdString();
        return addZoom(editor);
    }
    // A zoom added to the video editor `editor` by its Z key.
    ::testing::AssertionResult addZoom(const QString& editor) {
        const int zooms = int(logText(home).count(QStringLiteral("Adding zoom segment")));
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(editor))
                continue;
            key(QStringLiteral("z"));
            if (waitLog(QStringLiteral("Adding zoom segment"), zooms + 1, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no zoom\n" << logText(home).toStdString();
    }

    // Picks the rectangle tool by its key and, once the editor has taken it, drags across the
    // middle of the canvas. Fails when the key reached no editor (another window had the keyboard).
    ::testing::AssertionResult drawRectangle(const QRect& editor, QPoint offset = {}) {
        const QString picked = QStringLiteral("Tool selected: rectangle");
        const int before = int(logText(home).count(picked));
        key(QStringLiteral("r"));
        if (!waitLog(picked, before + 1, 5000))
            return ::testing::AssertionFailure() << "the rectangle key picked no tool\n"
                                                 << logText(home).toStdString();
        const QPoint c = editor.center() + offset;
        drag(c - QPoint(60, 40), c + QPoint(60, 40));
        return ::testing::AssertionSuccess();
    }

    // Where the newest card of the stack sits at the bottom right of the primary screen.
    // Until two grabs of `area` 60 ms apart are the same.
    static bool waitForStillScreen(QRect area, int timeoutMs = 10000) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QImage last;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(60);
            const QImage now =
                screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            if (!last.isNull() && now == last)
                return true;
            last = now;
        }
        return false;
    }
    // Where the card panel rests once it has slid in.
    static QRect cardPanel() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        return {available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616};
    }
    static QPoint newestCard() {
        const QRect panel = cardPanel();
        return {panel.center().x(), panel.bottom() - 12 - 56};
    }
    // A full-screen capture through the URL route, shown as a card; the capture's file names in
    // the export folder.
    QStringList captureToCard() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())});
        const auto files = [&] {
            return QDir(home.filePath(QStringLiteral("Out"))).entryList({QStringLiteral("*.png")});
        };
        const auto before = files().size();
        const QString added = QStringLiteral("Quick access screenshot added");
        const auto cards = logText(home).count(added);
        // This capture's card and file, not those of the one before.
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")) ||
            !waitLog(added, int(cards) + 1))
            return {};
        waitWhileRunning(
            app, [&] { return files().size() > before; }, 10000);
        // The card slides in, and nothing of its settling reaches the log: wait for its place on
        // the screen to hold still.
        // A loaded machine can hold the panel's slide still for longer than two grabs of the
        // screen apart, so the panel must first stand at its place.
        waitUntil(
            [] {
                const QStringList panels = visibleWindows(QStringLiteral("Quick access"));
                return !panels.isEmpty() && geometryOf(panels.first()) == cardPanel();
            },
            10000);
        waitForStillScreen(QRect(newestCard() - QPoint(90, 50), QSize(180, 100)));
        return files();
    }

    // Double-clicks the card; the editor window it opened (the `nth` opened so far), made active.
    std::optional<QString> openFromCard(QPoint card, const QString& title, int nth) {
        xtestDoubleClickAt(card.x(), card.y());
        // The id the wait saw: a second look on a loaded display can miss the window.
        QStringList shown;
        if (!waitLog(QStringLiteral("Annotate window opened for item"), nth) ||
            !waitUntil([&] { return (shown = visibleWindows(title)).size() == 1; }, 5000))
            return std::nullopt;
        const QString id = shown.first();
        xdotool({"windowactivate", "--sync", id});
        return id;
    }

    TempHome home;
    QProcess app;
    std::optional<TestCompositor> compositor;
};
