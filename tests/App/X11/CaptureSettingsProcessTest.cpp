#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/ImagePsnr.h"
#include "support/PeerSkip.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What the captures must show outside the settings window: a flat grey band on the left (where the
// pointer is looked for) and a smooth gradient on the right.
constexpr int flatWidth = 480;
const QColor flatGrey(128, 128, 128);

class PatternWindow : public QWidget {
public:
    PatternWindow() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    static QImage pattern(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, QColor(30, 90, 200));
        gradient.setColorAt(1, QColor(230, 180, 40));
        p.fillRect(image.rect(), gradient);
        p.fillRect(QRect(0, 0, flatWidth, size.height()), flatGrey);
        return image;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, pattern(size()));
    }
};

// Pixels near `at` that are far from the flat grey: the pointer's drawing.
int pointerPixels(const QImage& image, QPoint at) {
    int count = 0;
    for (int y = at.y() - 2; y < at.y() + 24; ++y)
        for (int x = at.x() - 2; x < at.x() + 20; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 128) + std::abs(c.green() - 128) + std::abs(c.blue() - 128) > 120)
                ++count;
        }
    return count;
}

class CaptureSettingsProcess : public SettingsProcessFixture {
protected:
    PatternWindow backdrop;

    void SetUp() override {
        SettingsProcessFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        awaitOnScreen(backdrop);
    }

    // The one showing control named `name`, once it is on screen.
    QRect awaitControl(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        QRect found;
        waitServing(
            app,
            [&] {
                const QList<QRect> rects = accessibleExtents(app.processId(), name, role);
                found = rects.isEmpty() ? QRect() : rects.first();
                return !found.isEmpty();
            },
            10000);
        return found;
    }
    void click(const QString& name, AtspiRole role) {
        const QRect at = awaitControl(name, role);
        ASSERT_FALSE(at.isEmpty()) << name.toStdString() << "\n" << logText(home).right(1500).toStdString();
        const QPoint c = at.center();
        xdotool({"mousemove", QString::number(c.x() + 40), QString::number(c.y() + 40)});
        xdotool({"mousemove", "--sync", QString::number(c.x()), QString::number(c.y())});
        xdotool({"click", "1"});
    }
    // The control of `role` in the row titled `title`: a picker is named by its current value on
    // AT-SPI, so it is found beside its title.
    void clickBeside(const QString& title, AtspiRole role) {
        const QRect label = awaitControl(title, ATSPI_ROLE_LABEL);
        ASSERT_FALSE(label.isEmpty()) << title.toStdString();
        for (const QRect& control : accessibleExtents(app.processId(), QString(), role))
            if (control.left() > label.right() && std::abs(control.center().y() - label.center().y()) < 24) {
                xdotool({"mousemove", "--sync", QString::number(control.center().x()),
                         QString::number(control.center().y())});
                xdotool({"click", "1"});
                return;
            }
        FAIL() << "no control beside " << title.toStdString();
    }
    // Scrolls the pane until the control shows in its view, as a person does.
    void scrollIntoView(const QString& name, AtspiRole role) {
        // A capture hides the window and shows it again after the file is written.
        ASSERT_TRUE(waitServing(
            app, [&] { return !windowGeometry("^Capture — Zelk Rovozizoro$").isEmpty(); }, 10000));
        ASSERT_FALSE(awaitControl(name, role).isEmpty()) << name.toStdString() << " never showed";
        ASSERT_FALSE(
            ::scrolledIntoView(app.processId(),
                               [&] { return accessibleExtents(app.processId(), name, role).value(0); })
                .isEmpty())
            << name.toStdString() << " never scrolled into view";
    }
    // A segment of the sub-pane control, not the sidebar row of the same name.
    void clickSegment(const QString& name) {
        AtspiRole found = ATSPI_ROLE_INVALID;
        waitServing(
            app,
            [&] {
                for (AtspiRole role : {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX,
                                       ATSPI_ROLE_RADIO_BUTTON})
                    if (!accessibleExtents(app.processId(), name, role).isEmpty())
                        found = role;
                return found != ATSPI_ROLE_INVALID;
            },
            10000);
        ASSERT_NE(found, ATSPI_ROLE_INVALID) << name.toStdString();
        click(name, found);
    }
    QStringList files(const QString& glob) const { return QDir(exportFolder).entryList({glob}, QDir::Files); }
    // A full-screen capture with the pointer resting on the flat band; answers the new file.
    QString capture(const QString& glob, QPoint pointer) {
        const QStringList before = files(glob);
        xdotool({"mousemove", "--sync", QString::number(pointer.x()), QString::number(pointer.y())});
        EXPECT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
        QString added;
        waitServing(
            app,
            [&] {
                for (const QString& name : files(glob))
                    if (!before.contains(name))
                        added = name;
                // The writer renames a whole file into place: once it reads, it is complete.
                return !added.isEmpty() && !QImage(QDir(exportFolder).filePath(added)).isNull();
            },
            10000);
        return added;
    }
};

// Rovozizoro > Image Format set to JPEG by mouse and keyboard: the note appears, the next capture
// is a JPEG of the screen, the template names it, and "Show cursor" puts the pointer in it.
TEST_P(CaptureSettingsProcess, ChosenFormatTemplateAndCursorShapeTheNextCaptures) {
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/capture"));
    clickSegment("Rovozizoro");
    clickBeside("Image Format", ATSPI_ROLE_COMBO_BOX);
    // Once the list is open, one step down from PNG, then Return.
    ASSERT_TRUE(waitServing(
        app, [&] { return !shownListItems(app.processId(), QStringLiteral("PNG")).isEmpty(); }, 10000))
        << "the list does not open";
    xdotool({"key", "Down"});
    ASSERT_TRUE(waitServing(
        app, [&] { return shownListItemIsCurrent(app.processId(), QStringLiteral("JPEG")); }, 10000))
        << "Down does not reach JPEG";
    xdotool({"key", "Return"});
    const QString jpegNote =
        "Object cutout captures require transparency. Zelk Rovozizoro will save them as PNG "
        "even when JPEG is selected.";
    EXPECT_FALSE(awaitControl(jpegNote).isEmpty()) << logText(home).right(1500).toStdString();

    const QPoint rest(200, 700);
    const QString first = capture("*.jpg", rest);
    ASSERT_FALSE(first.isEmpty()) << logText(home).right(2000).toStdString();
    const QByteArray bytes = readTestFile(QDir(exportFolder).filePath(first));
    ASSERT_GE(bytes.size(), 3);
    EXPECT_EQ(bytes.left(3), QByteArray("\xFF\xD8\xFF", 3));
    const QImage shot = QImage::fromData(bytes);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(shot.size(), screen.size());
    const QImage expected = PatternWindow::pattern(screen.size());
    // Outside the settings window in the middle: the backdrop, within what JPEG loses.
    for (const QRect band :
         {QRect(0, 0, 400, screen.height()), QRect(screen.width() - 400, 0, 400, screen.height())})
        EXPECT_GT(imagePsnr(shot.copy(band), expected.copy(band)), 35) << band.x();
    EXPECT_EQ(pointerPixels(shot, rest), 0);

    clickSegment("General");
    scrollIntoView("Rovozizoro Template", ATSPI_ROLE_TEXT);
    click("Rovozizoro Template", ATSPI_ROLE_TEXT);
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "20", "shot-{date}"});
    ASSERT_TRUE(waitServing(
        app,
        [&] { return UserDefaults(defaultsPath).string("screenshot.fileNameTemplate") == "shot-{date}"; },
        5000));
    const QString dated = "shot-" + QDate::currentDate().toString("yyyy-MM-dd");
    const QString named = capture("shot-*.jpg", rest);
    EXPECT_EQ(named, dated + ".jpg") << files("*").join(", ").toStdString();

    clickSegment("Rovozizoro");
    click("Show cursor", ATSPI_ROLE_CHECK_BOX);
    ASSERT_TRUE(waitServing(
        app, [&] { return UserDefaults(defaultsPath).optionalBool("screenshot.showCursor") == true; }, 5000));
    const QString withCursor = capture("shot-*.jpg", rest);
    ASSERT_FALSE(withCursor.isEmpty());
    EXPECT_TRUE(withCursor.startsWith(dated)) << withCursor.toStdString();
    EXPECT_GT(pointerPixels(QImage(QDir(exportFolder).filePath(withCursor)), rest), 20);
}

INSTANTIATE_TEST_SUITE_P(Compositing, CaptureSettingsProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
