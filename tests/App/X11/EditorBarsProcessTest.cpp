#include "AccessibleControls.h"
#include "EditorProcessSupport.h"

namespace {

// The editor's bars clicked where the accessibility bus says their controls are.
class EditorBarsProcess : public EditorProcess {
protected:
    std::optional<QPoint> controlCentre(const QString& name, int timeoutMs = 5000) {
        std::optional<QPoint> centre;
        waitUntil(
            [&] {
                const QList<QRect> found = accessibleExtents(app.processId(), name);
                if (found.isEmpty())
                    return false;
                centre = found.first().center();
                return true;
            },
            timeoutMs);
        return centre;
    }
    bool click(const QString& name) {
        const auto centre = controlCentre(name);
        if (!centre)
            return false;
        xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y()), "click", "1"});
        QTest::qWait(200);
        return true;
    }
    bool showing(const QString& name) { return !accessibleExtents(app.processId(), name).isEmpty(); }

    // A file editor on a new 400 × 300 image, active.
    std::optional<QString> openFileEditor(const QString& name, QColor color = QColor(200, 40, 40)) {
        file = writePng(name, {400, 300}, color);
        if (!send(home, file) || !waitUntil([&] { return visibleWindows(name).size() == 1; }, 10000))
            return std::nullopt;
        const QString id = visibleWindows(name).first();
        xdotool({"windowactivate", "--sync", id});
        return id;
    }

    QString file;
};

} // namespace

// The top toolbar as a person uses it: Crop swaps the right edge to the crop's buttons and Cancel
// brings back Done; the rectangle tool picked by its button draws, and Done writes the file and
// closes the editor.
TEST_P(EditorBarsProcess, TopToolbarCropToolAndDone) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("bars.png"));
    ASSERT_TRUE(editor) << logText(home).toStdString();
    const QByteArray original = hashOf(file);
    ASSERT_TRUE(controlCentre(QStringLiteral("Done"), 10000));
    EXPECT_FALSE(showing(QStringLiteral("Apply")));

    ASSERT_TRUE(click(QStringLiteral("Crop")));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("Apply")); }, 5000));
    EXPECT_TRUE(showing(QStringLiteral("Restore Original")));
    EXPECT_FALSE(showing(QStringLiteral("Done")));
    ASSERT_TRUE(click(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("Done")); }, 5000));
    EXPECT_FALSE(showing(QStringLiteral("Apply")));

    ASSERT_TRUE(click(QStringLiteral("Rectangle")));
    const QRect frame = geometryOf(*editor);
    const QPoint c = frame.center();
    drag(c - QPoint(60, 40), c + QPoint(60, 40));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint"))) << logText(home).toStdString();
    ASSERT_TRUE(click(QStringLiteral("Done")));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    EXPECT_EQ(QImage(file).size(), QSize(400, 300));
}

INSTANTIATE_TEST_SUITE_P(Compositing, EditorBarsProcess, ::testing::Bool(), [](const auto& info) {
    return info.param ? "withCompositor" : "withoutCompositor";
});
