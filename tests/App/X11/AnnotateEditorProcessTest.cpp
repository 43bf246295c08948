#include "ProcessTestSupport.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotationSessionStore.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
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

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Our mapped windows whose title contains `name`.
QStringList visibleWindows(const QString& name) {
    return run(QStringLiteral("xdotool"),
               {"search", "--onlyvisible", "--name", QRegularExpression::escape(name)})
        .split(u'\n', Qt::SkipEmptyParts);
}

bool isViewable(const QString& id) {
    return run(QStringLiteral("xwininfo"), {"-id", id}).contains(QStringLiteral("IsViewable"));
}

QRect geometryOf(const QString& id) {
    const QString info = run(QStringLiteral("xwininfo"), {"-id", id});
    const auto field = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QString::fromLatin1(label)));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

// Presses the push button named `name` of the process through the accessibility bus.
bool pressButton(qint64 pid, const QString& name) {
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
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return false;
    bool pressed = false;
    GError* error = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < apps && !pressed; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        if (atspi_accessible_get_process_id(app, &error) == guint(pid))
            pressed = walk(app, 0);
        g_clear_error(&error);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return pressed;
}

QString sessionsRoot(const TempHome& home) {
    return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/AnnotationSessions"));
}

// What the editor's exporter makes of the session stored beside `file`.
std::optional<QImage> exportOfStoredSession(const TempHome& home, const QString& file) {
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

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// The running application in a temporary home, optionally under a compositing manager.
class EditorProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            compositor.start(QStringLiteral("xcompmgr"), {});
            ASSERT_TRUE(compositor.waitForStarted());
            QTest::qWait(300);
        }
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
            app.waitForFinished(5000);
        }
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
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
    bool start() { return startAndAwaitLaunch(app, home); }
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
    // Presses at the middle of the editor's canvas after the rectangle key, and drags.
    void drawRectangle(const QRect& editor, QPoint offset = {}) {
        key(QStringLiteral("r"));
        QTest::qWait(200);
        const QPoint c = editor.center() + offset;
        drag(c - QPoint(60, 40), c + QPoint(60, 40));
    }

    // Double-clicks the card; the editor window it opened (the `nth` opened so far), made active.
    std::optional<QString> openFromCard(QPoint card, const QString& title, int nth) {
        xdotool({"mousemove", QString::number(card.x()), QString::number(card.y()), "click", "--repeat", "2",
                 "1"});
        if (!waitLog(QStringLiteral("Annotate window opened for item"), nth) ||
            !waitUntil([&] { return visibleWindows(title).size() == 1; }, 5000))
            return std::nullopt;
        const QString id = visibleWindows(title).first();
        xdotool({"windowactivate", "--sync", id});
        return id;
    }

    TempHome home;
    QProcess app;
    QProcess compositor;
};

} // namespace

// A capture's card opens one editor; a rectangle drawn and Ctrl+S: the window goes before the file
// is rewritten, the file is the export of the stored session, and the card shows the edit. Escape
// on a changed editor asks; Cancel keeps it, Don't Save leaves the file alone; the close button of
// an unchanged editor closes it.
TEST_P(EditorProcess, CardEditSaveAndClose) {
    // The card stays while its editor is open, so that it can be asked again.
    writeDefaults(
        [](UserDefaults& d) { d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false); });
    ASSERT_TRUE(start()) << logText(home).toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())});
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitLog(QStringLiteral("Quick access screenshot added"))) << logText(home).toStdString();
    QTest::qWait(900);
    const QStringList captures =
        QDir(home.filePath(QStringLiteral("Out"))).entryList({QStringLiteral("*.png")});
    ASSERT_EQ(captures.size(), 1);
    const QString file = home.filePath(QStringLiteral("Out/") + captures.first());
    const QByteArray original = hashOf(file);
    const QImage cardBefore =
        QGuiApplication::primaryScreen()->grabWindow(0, card.x() - 60, card.y() - 30, 120, 60).toImage();

    const auto opened = openFromCard(card, captures.first(), 1);
    ASSERT_TRUE(opened) << logText(home).toStdString();
    const QString editor = *opened;
    xdotool(
        {"mousemove", QString::number(card.x()), QString::number(card.y()), "click", "--repeat", "2", "1"});
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate window reused for item")));
    EXPECT_EQ(visibleWindows(captures.first()).size(), 1);

    xdotool({"windowactivate", "--sync", editor});
    drawRectangle(geometryOf(editor));
    key(QStringLiteral("ctrl+s"));
    // The window is gone first; the file changes after.
    bool rewrittenWhileMapped = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const bool mapped = isViewable(editor);
            if (mapped && hashOf(file) != original)
                rewrittenWhileMapped = true;
            return !mapped;
        },
        5000));
    EXPECT_FALSE(rewrittenWhileMapped);
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !filesUnder(sessionsRoot(home)).filter(QStringLiteral("manifest")).isEmpty(); }, 10000));
    QTest::qWait(500);
    const auto exported = exportOfStoredSession(home, file);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(samePixels(QImage(file), *exported)) << "the file is the export of the saved document";
    const QImage cardAfter =
        QGuiApplication::primaryScreen()->grabWindow(0, card.x() - 60, card.y() - 30, 120, 60).toImage();
    EXPECT_NE(cardBefore, cardAfter) << "the card shows the edit";

    // Reopened from its card: a second rectangle and Escape ask.
    const QByteArray saved = hashOf(file);
    const auto reopened = openFromCard(card, captures.first(), 2);
    ASSERT_TRUE(reopened);
    const QString second = *reopened;
    drawRectangle(geometryOf(second), QPoint(150, 100));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).size() == 1; }, 5000));
    key(QStringLiteral("Escape")); // the sheet's Cancel
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty(); }, 5000));
    EXPECT_TRUE(isViewable(second));
    xdotool({"windowactivate", "--sync", second});
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).size() == 1; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Don't Save")); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(second); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(hashOf(file), saved);

    // Unchanged: the window manager's close button closes at once.
    const auto unchanged = openFromCard(card, captures.first(), 3);
    ASSERT_TRUE(unchanged);
    const QString third = *unchanged;
    key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(third); }, 5000));
    EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty());
}

// A file handed to the launcher opens a file editor; Ctrl+Shift+S asks where and writes the typed
// name. A second editor is never saved or closed by a key pressed in the first.
TEST_P(EditorProcess, LauncherFileSaveAs) {
    writeDefaults();
    const QString shot = writePng(QStringLiteral("shot.png"), {400, 300}, QColor(200, 40, 40));
    const QString other = writePng(QStringLiteral("other.png"), {300, 200}, QColor(40, 40, 200));
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, other));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("other.png")).size() == 1; }, 10000));
    ASSERT_TRUE(send(home, shot));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("shot.png")).size() == 1; }, 10000));
    const QString editor = visibleWindows(QStringLiteral("shot.png")).first();
    xdotool({"windowactivate", "--sync", editor});
    drawRectangle(geometryOf(editor));
    key(QStringLiteral("ctrl+shift+s"));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    QTest::qWait(1500); // the panel maps and takes the keyboard
    const QString typed = home.filePath(QStringLiteral("typed.png"));
    key(QStringLiteral("ctrl+a"));
    xdotool({"type", "--delay", "5", typed});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(typed); }, 10000)) << logText(home).toStdString();
    EXPECT_FALSE(QImage(typed).isNull());
    ASSERT_TRUE(waitUntil([&] { return !isViewable(editor); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("other.png")).size() == 1; }, 3000))
        << "the other editor stays\n"
        << run(QStringLiteral("sh"),
               {"-c", "for w in $(xdotool search --name other); do xwininfo -id $w | grep Map; "
                      "xprop -id $w _NET_WM_STATE WM_STATE; done"})
               .toStdString();
}

// The empty editor offers a PNG on the clipboard; Return loads it as the base image. A copied file
// that is no image is not offered.
TEST_P(EditorProcess, EmptyEditorOffersTheClipboardImage) {
    writeDefaults();
    const QString png = writePng(QStringLiteral("clip.png"), {320, 240}, QColor(255, 0, 255));
    ASSERT_TRUE(start());
    QProcess clip;
    clip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(clip.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Load Clipboard Image?")).size() == 1; }, 10000))
        << logText(home).toStdString();
    // The sheet has the keyboard once it is the active window.
    xdotool({"windowactivate", "--sync", visibleWindows(QStringLiteral("Load Clipboard Image?")).first()});
    QTest::qWait(200);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty(); }, 5000));
    const QStringList editors = visibleWindows(QStringLiteral("annotated_image"));
    ASSERT_EQ(editors.size(), 1);
    const QRect frame = geometryOf(editors.first());
    ASSERT_TRUE(waitUntil(
        [&] {
            const QColor c = screenPixel(frame.center() + QPoint(0, 20));
            return c.red() > 200 && c.green() < 60 && c.blue() > 200;
        },
        5000))
        << "the clipboard image is the canvas's image";
    key(QStringLiteral("Escape")); // an unchanged load: no question
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).isEmpty(); }, 5000));

    const QString text = home.filePath(QStringLiteral("notes.png"));
    writeTestFile(text, "not an image");
    QProcess uri;
    uri.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "text/uri-list"});
    uri.waitForStarted();
    uri.write(QUrl::fromLocalFile(text).toEncoded() + "\n");
    uri.closeWriteChannel();
    ASSERT_TRUE(uri.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).size() == 1; }, 10000));
    QTest::qWait(1000);
    EXPECT_TRUE(visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty());
}

// With "doNothing" stored the empty editor asks nothing; files that are no image and combine
// requests naming one are refused with a toast, no window and nothing written.
TEST_P(EditorProcess, NothingAskedAndBadInputsRefused) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("annotate.clipboardImageOpenBehavior"), QStringLiteral("doNothing"));
    });
    const QString png = writePng(QStringLiteral("clip.png"), {64, 64}, Qt::green);
    writeTestFile(home.filePath(QStringLiteral("corrupt.png")), QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
    QDir().mkpath(home.filePath(QStringLiteral("folder")));
    ASSERT_TRUE(start());
    QProcess clip;
    clip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(clip.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).size() == 1; }, 10000));
    QTest::qWait(1000);
    EXPECT_TRUE(visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).isEmpty(); }, 5000));

    const QStringList before = filesUnder(home.path());
    ASSERT_TRUE(send(home, home.filePath(QStringLiteral("corrupt.png"))));
    ASSERT_TRUE(send(home, home.filePath(QStringLiteral("folder"))));
    const QString combine =
        QStringLiteral("zurivedizoduvu://open/combine?file=%1&file=%2")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(png)),
                 QString::fromUtf8(QUrl::toPercentEncoding(home.filePath(QStringLiteral("corrupt.png")))));
    ASSERT_TRUE(send(home, combine));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate open refused: not a readable image"), 2))
        << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Combine refused: not a readable image")))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains(QStringLiteral("{file=corrupt.png}")));
    EXPECT_TRUE(logText(home).contains(QStringLiteral("{file=folder}")));
    QTest::qWait(500);
    EXPECT_TRUE(visibleWindows(QStringLiteral(".png")).isEmpty());
    EXPECT_TRUE(visibleWindows(QStringLiteral("annotated_image")).isEmpty());
    const QStringList after = filesUnder(home.path());
    // The log and the defaults change with every request; no image or sidecar is new.
    for (const QString& f : after) {
        if (before.contains(f))
            continue;
        EXPECT_FALSE(f.endsWith(QStringLiteral(".png")) || f.contains(QStringLiteral("AnnotationSessions")))
            << f.toStdString();
    }
    EXPECT_EQ(readTestFile(home.filePath(QStringLiteral("corrupt.png"))),
              QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
}

INSTANTIATE_TEST_SUITE_P(Compositing, EditorProcess, ::testing::Bool(), [](const auto& info) {
    return info.param ? "withCompositor" : "withoutCompositor";
});
