// The editor's framing column driven as a person drives it: Ctrl+B shows it, a gradient tile
// clicked frames the written file, and a preset saved under a typed name applies after a restart.
#include "EditorProcessSupport.h"

#include "Shared/Models/GradientPreset.h"

namespace {

bool near(QColor a, QColor b, int tolerance = 60) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
           tolerance;
}

// A colour between the gradient's two ends.
bool onGradient(QColor c, GradientPreset preset) {
    const auto ends = colors(preset);
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const QColor step(int(ends[0].red() + (ends[1].red() - ends[0].red()) * t),
                          int(ends[0].green() + (ends[1].green() - ends[0].green()) * t),
                          int(ends[0].blue() + (ends[1].blue() - ends[0].blue()) * t));
        if (near(c, step, 24))
            return true;
    }
    return false;
}

class SidebarProcess : public EditorProcess {
protected:
    // A grey picture at 72 dots per inch, so that its points are its pixels.
    QString writeGrey(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        const QString path = home.filePath(name);
        image.save(path);
        return path;
    }
    // The editor of `file`, active, with its sidebar shown by Ctrl+B.
    std::optional<QString> openWithSidebar(const QString& file) {
        const QString title = QFileInfo(file).fileName();
        QStringList shown;
        if (!send(home, file) ||
            !waitUntil([&] { return (shown = visibleWindows(title)).size() == 1; }, 10000))
            return std::nullopt;
        const QString id = shown.first();
        if (!activateAndAwaitFocus(id))
            return std::nullopt;
        key(QStringLiteral("ctrl+b"));
        return id;
    }
    std::optional<QRect> await(const QString& name, const QString& description) {
        std::optional<QRect> r;
        waitUntil([&] { return (r = accessibleOnScreen(app.processId(), name, description)).has_value(); },
                  8000);
        return r;
    }
    // Ctrl+S on the file editor writes the file in place.
    QImage saveAndRead(const QString& file) {
        const QByteArray before = hashOf(file);
        key(QStringLiteral("ctrl+s"));
        if (!waitUntil([&] { return hashOf(file) != before; }, 10000))
            return {};
        return QImage(file); // saved whole: the file is replaced in one step
    }
};

} // namespace

TEST_P(SidebarProcess, TheFirstGradientFramesTheWrittenImage) {
    writeDefaults();
    const QString file = writeGrey(QStringLiteral("frame.png"), {800, 600});
    ASSERT_TRUE(start());
    ASSERT_TRUE(openWithSidebar(file)) << logText(home).toStdString();
    const auto tile = await(QStringLiteral("Pink to Orange"), QStringLiteral("Gradients"));
    ASSERT_TRUE(tile) << "Ctrl+B shows the column";
    clickAt(tile->center());
    ASSERT_TRUE(waitLog(QStringLiteral("Background gradient chosen"))) << logText(home).toStdString();
    const QImage written = saveAndRead(file);
    ASSERT_FALSE(written.isNull()) << logText(home).toStdString();
    // 24 points above and below; "Original" keeps the picture's 4:3 for the canvas.
    EXPECT_EQ(written.size(), QSize(864, 648));
    for (QPoint corner : {QPoint(1, 1), QPoint(862, 1), QPoint(1, 646), QPoint(862, 646)})
        EXPECT_TRUE(onGradient(written.pixelColor(corner), GradientPreset::pinkOrange))
            << written.pixelColor(corner).name().toStdString();
    EXPECT_NE(written.pixelColor(1, 1), written.pixelColor(862, 646)) << "a gradient, not a colour";
    EXPECT_TRUE(near(written.pixelColor(432, 324), QColor(128, 128, 128), 12)) << "the image in the middle";
}

TEST_P(SidebarProcess, APresetSavedAsShotAppliesAfterARestart) {
    writeDefaults();
    const QString first = writeGrey(QStringLiteral("first.png"), {400, 300});
    ASSERT_TRUE(start());
    ASSERT_TRUE(openWithSidebar(first));
    const auto tile = await(QStringLiteral("Blue to Purple"), QStringLiteral("Gradients"));
    ASSERT_TRUE(tile);
    clickAt(tile->center());
    const auto list = await(QStringLiteral("Presets"), QStringLiteral("Select preset"));
    ASSERT_TRUE(list);
    clickAt(list->center());
    std::optional<QRect> popup;
    ASSERT_TRUE(waitUntil([&] { return (popup = mappedWindowOfWidth(240, true)).has_value(); }, 5000))
        << "the preset list opens";
    clickAt(popup->topLeft() + QPoint(60, 16)); // "Add new preset", the first row
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Save Preset")).size() == 1; }, 5000))
        << "the name prompt";
    // It has the keyboard before the name is typed.
    ASSERT_TRUE(
        waitUntil([] { return hasFocus(visibleWindows(QStringLiteral("Save Preset")).value(0)); }, 5000));
    key(QStringLiteral("ctrl+a"));
    xdotool({"type", "--delay", "20", "Shot"});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Save Preset")).isEmpty(); }, 5000));
    ASSERT_FALSE(saveAndRead(first).isNull());
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("first.png")).isEmpty(); }, 5000));

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count(QStringLiteral("App launch sequence started")) >= 2; }, 30000));
    const QString second = writeGrey(QStringLiteral("second.png"), {400, 300});
    ASSERT_TRUE(openWithSidebar(second));
    const auto again = await(QStringLiteral("Presets"), QStringLiteral("Select preset"));
    ASSERT_TRUE(again);
    clickAt(again->center());
    ASSERT_TRUE(waitUntil([&] { return (popup = mappedWindowOfWidth(240, true)).has_value(); }, 5000));
    // One preset: its row is the last, and its name the widest part of it.
    clickAt(QPoint(popup->left() + 60, popup->bottom() - 20));
    ASSERT_TRUE(waitUntil([&] { return !mappedWindowOfWidth(240, true); }, 5000))
        << "applying closes the list";
    const QImage written = saveAndRead(second);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(464, 348)) << "the saved padding";
    EXPECT_TRUE(onGradient(written.pixelColor(1, 1), GradientPreset::bluePurple))
        << written.pixelColor(1, 1).name().toStdString();
}

// Mockup mode: the preset strip above the bottom bar applies "Dramatic", the sidebar's mockup
// controls show its values, and the written file is the tilted card on its larger canvas.
TEST_P(SidebarProcess, TheDramaticMockupPresetTiltsTheWrittenImage) {
    writeDefaults();
    const QString file = writeGrey(QStringLiteral("tilt.png"), {400, 300});
    ASSERT_TRUE(start());
    ASSERT_TRUE(openWithSidebar(file));
    const auto mode = await(QStringLiteral("Mockup"), QString());
    ASSERT_TRUE(mode) << "the bottom bar's mode switch";
    clickAt(mode->center());
    const auto dramatic = await(QStringLiteral("Dramatic"), QString());
    ASSERT_TRUE(dramatic) << "the preset strip shows in mockup mode";
    clickAt(dramatic->center());
    EXPECT_TRUE(await(QStringLiteral("Dramatic"), QStringLiteral("selected"))) << "the preset is highlighted";
    EXPECT_TRUE(await(QStringLiteral("-30.0°"), QString())) << "the Y axis row follows";
    EXPECT_TRUE(await(QStringLiteral("0.20"), QString())) << "and the depth row";
    const QImage written = saveAndRead(file);
    ASSERT_FALSE(written.isNull()) << logText(home).toStdString();
    EXPECT_GT(written.width(), 400) << "the card on a canvas around it";
    // The tilt leaves canvas showing at a corner the flat picture would cover.
    EXPECT_NE(written.pixelColor(written.width() / 2, 2), QColor(128, 128, 128));
}

INSTANTIATE_TEST_SUITE_P(Compositing, SidebarProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
