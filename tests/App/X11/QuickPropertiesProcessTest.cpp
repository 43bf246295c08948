/*
 * Drives the running application from outside, as a person at the screen would, and judges it by
 * what it shows and what it writes. Input goes in through xdotool; results are read back from
 * mapped windows, the accessibility tree, screen pixels, the log and the saved image. The settings
 * and the picture are put in the home directory before the first launch, and that same home serves
 * both launches, so a favourite found after the second one must have been stored. An editor must
 * be gone before the picture is opened again, because the wait for it expects exactly one window
 * of that title.
 */
#include "EditorProcessSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <csignal>
#include <optional>
#include <xcb/xcb.h>

namespace {

// Runs a tool to its end, for at most 5 seconds, and returns what it printed. A tool that cannot
// start gives an empty string, so callers see no output rather than an error.
QString qpOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// xdotool reads the name as a regular expression, hence the escaping: the dot in "grey.png" then
// matches only a dot. The pattern is not anchored, so a longer title containing the name matches
// too. No match gives an empty list, not a list of one empty id.
QStringList qpMappedWindows(const QString& name) {
    return qpOutput(QStringLiteral("xdotool"),
                    {"search", "--onlyvisible", "--name", QRegularExpression::escape(name)})
        .split(u'\n', Qt::SkipEmptyParts);
}

// An unreadable file gives an empty digest, which differs from that of a readable one.
QByteArray qpDigest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

QRect qpWindowFrame(const QString& id) {
    const QString info = qpOutput(QStringLiteral("xwininfo"), {"-id", id});
    const auto field = [&](const char* label) {
        // A label missing from the output captures nothing and reads as 0, so a window that is
        // gone gives an empty rectangle. The optional minus sign covers windows partly off the
        // left or top of the screen.
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QString::fromLatin1(label)))
            .match(info)
            .captured(1)
            .toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// The popover on screen: a mapped top-level window 196 points wide. Popups stay out of the
// accessibility tree, so a person's eyes find it.
std::optional<QRect> qpPopover() {
    return mappedWindowOfWidth(196);
}

// The middle of the pixels of `colour` inside `area` of the screen.
std::optional<QPoint> qpFindColour(const QRect& area, QColor colour) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    QPoint sum;
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Each channel must be less than 12 away, so 11 matches and 12 does not.
            if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
                std::abs(c.blue() - colour.blue()) < 12) {
                sum += QPoint(x, y);
                ++n;
            }
        }
    // Fewer than 20 matching pixels count as stray ones, not as a patch to click.
    if (n < 20)
        return std::nullopt;
    // The mean is relative to the grabbed area, so the area's corner is added: a mean of (30, 40)
    // in an area at (100, 200) gives (130, 240). It lies on the colour only when the matches form
    // one compact patch.
    return area.topLeft() + sum / n;
}

void qpClickAt(QPoint p) {
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
}

int qpPixelsNear(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. The tolerance is wider than the one used to find a
            // swatch, so slightly blended pixels still count.
            n += std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                 std::abs(c.blue() - colour.blue()) < 30;
        }
    return n;
}

class QuickPropertiesProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
        }
        // Written and synchronized before any launch, since the application is another process and
        // sees only what has reached the file.
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("migration.quorDefaults.v1"), true);
        // The stroke colours hold one favourite, blue.
        ColorPaletteStore(defaults).addFavorite(SystemColors::blue(), ColorPaletteRole::annotationStroke);
        defaults.synchronize();
        QImage grey(480, 320, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        file = home.filePath(QStringLiteral("grey.png"));
        grey.save(file);
    }
    void TearDown() override {
        // The application ends before its compositor does, so it never sees the compositor leave.
        stop();
        compositor.reset();
    }
    // Does nothing when the application is not running, so the test can call it between launches
    // and TearDown can call it again.
    void stop() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
    }
    // The editor of the grey image, active.
    std::optional<QString> openEditor() {
        QStringList shown;
        // Waits for exactly one window of that title. One left from an earlier opening would be
        // taken for the new one, or make two and run into the timeout.
        if (!send(home, file) ||
            !waitUntil([&] { return (shown = qpMappedWindows(QStringLiteral("grey.png"))).size() == 1; },
                       10000))
            return std::nullopt;
        const QString id = shown.first();
        if (!activateAndAwaitFocus(id))
            return std::nullopt;
        return id;
    }
    std::optional<QRect> await(const QString& name, const QString& description) {
        std::optional<QRect> r;
        waitUntil([&] { return (r = accessibleOnScreen(app.processId(), name, description)).has_value(); },
                  8000);
        return r;
    }
    // A colour control, named `name` and described by the colour it holds.
    std::optional<QRect> awaitColour(const QString& name) {
        // Anchored at both ends, so "#3a6ea5" matches but a favourite's "Text #3a6ea5" does not.
        const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
        std::optional<QRect> r;
        waitUntil(
            [&] {
                return (r = accessibleOnScreenDescribed(
                            app.processId(), [&](const QString& own) { return own == name; },
                            [&](const QString& about) { return colour.match(about).hasMatch(); }))
                    .has_value();
            },
            8000);
        return r;
    }
    static void key(const QString& keys) { xdotool({"key", "--clearmodifiers", keys}); }

    // Declared before the process, so it is destroyed after it.
    TempHome home;
    QProcess app;
    std::optional<TestCompositor> compositor;
    QString file;
};

} // namespace

// The rectangle tool's colour picked in the strip's popover is the colour of the rectangle written
// to the file; a stroke favourite dragged onto the text background's control joins that role and
// is still there after the application starts again.
TEST_P(QuickPropertiesProcess, PopoverColourReachesTheFileAndADroppedFavouriteStays) {
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    const auto editor = openEditor();
    ASSERT_TRUE(editor) << logText(home).toStdString();
    key(QStringLiteral("r"));
    const auto button = awaitColour(QStringLiteral("Color"));
    ASSERT_TRUE(button) << "the strip shows the rectangle's colour";
    qpClickAt(button->center());
    std::optional<QRect> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = qpPopover()).has_value(); }, 5000)) << "the popover opens";
    EXPECT_GT(popover->top(), button->bottom()) << "under its button";
    // Its button closes it again, and opens it once more.
    qpClickAt(button->center());
    ASSERT_TRUE(waitUntil([&] { return !qpPopover(); }, 5000)) << "the button closes the popover";
    QTest::qWait(300); // bounds a reopening by the same click
    EXPECT_FALSE(qpPopover()) << "and does not open it again with the same click";
    qpClickAt(button->center());
    ASSERT_TRUE(waitUntil([&] { return (popover = qpPopover()).has_value(); }, 5000));
    // Looked for in the rectangle of the popover just reopened, not the one that was closed.
    std::optional<QPoint> green;
    ASSERT_TRUE(
        waitUntil([&] { return (green = qpFindColour(*popover, SystemColors::green())).has_value(); }, 3000))
        << "the palette shows green";
    qpClickAt(*green);
    ASSERT_TRUE(waitUntil([&] { return !qpPopover(); }, 5000)) << "choosing a colour closes it";

    // Taken before anything is drawn, so that a changed digest marks the save.
    const QByteArray before = qpDigest(file);
    const QRect frame = qpWindowFrame(*editor);
    const QPoint c = frame.center() + QPoint(0, 30);
    // Corner to corner this is 140 by 80, an outline about 440 long.
    drag(c - QPoint(70, 40), c + QPoint(70, 40));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitUntil([&] { return qpDigest(file) != before; }, 10000)) << logText(home).toStdString();
    const QImage written(file); // saved whole: the file is replaced in one step
    ASSERT_FALSE(written.isNull());
    EXPECT_GT(qpPixelsNear(written, SystemColors::green()), 300) << "the rectangle's strokes are green";
    EXPECT_EQ(qpPixelsNear(written, SystemColors::red()), 0) << "nothing of the default red";

    // The text tool shows the stroke role's favourite and the text background's control.
    ASSERT_TRUE(waitUntil([&] { return qpMappedWindows(QStringLiteral("grey.png")).isEmpty(); }, 5000));
    // A new editor, so the text tool has to be chosen again.
    ASSERT_TRUE(openEditor());
    key(QStringLiteral("t"));
    // Gives "#rrggbb" in lower case, the form the descriptions use after the role's name.
    const QString blue = SystemColors::blue().name();
    const auto favourite = await(QStringLiteral("Favorite"), QStringLiteral("Text ") + blue);
    const auto background = awaitColour(QStringLiteral("Background"));
    ASSERT_TRUE(favourite && background);
    // Checked before the drag: were blue already a favourite of the background, the wait after the
    // drop would prove nothing.
    EXPECT_FALSE(accessibleOnScreen(app.processId(), QStringLiteral("Favorite"),
                                    QStringLiteral("Background ") + blue));
    drag(favourite->center(), background->center());
    ASSERT_TRUE(await(QStringLiteral("Favorite"), QStringLiteral("Background ") + blue))
        << "the dropped colour is a favourite of the text background";
    // Needs no wait, as the drop has already shown its effect.
    EXPECT_TRUE(
        accessibleOnScreen(app.processId(), QStringLiteral("Favorite"), QStringLiteral("Text ") + blue))
        << "the stroke role keeps it";

    key(QStringLiteral("Escape")); // unchanged: it closes at once
    ASSERT_TRUE(waitUntil([&] { return qpMappedWindows(QStringLiteral("grey.png")).isEmpty(); }, 5000));
    // The same process object is started again, which it allows only once it is no longer running.
    stop();
    ASSERT_TRUE(startAndAwaitLaunch(app, home));
    // The log carries over from the first launch, so the line's mere presence would pass at once;
    // the second one marks this launch.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count(QStringLiteral("App launch sequence started")) >= 2; }, 30000))
        << "the second launch";
    ASSERT_TRUE(openEditor());
    key(QStringLiteral("t"));
    EXPECT_TRUE(await(QStringLiteral("Favorite"), QStringLiteral("Background ") + blue))
        << "still there after a restart";
}

INSTANTIATE_TEST_SUITE_P(Compositing, QuickPropertiesProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
