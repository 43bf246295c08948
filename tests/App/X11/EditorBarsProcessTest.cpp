#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "support/TestWindowProcess.h"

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

    static bool isAbove(const QString& id) {
        return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
            .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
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

// Ctrl+Shift+C puts the export on the clipboard as another application reads it, closes the
// editor and writes the same pixels into the file.
TEST_P(EditorBarsProcess, CopyShortcutPutsTheExportOnTheClipboard) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("copied.png"));
    ASSERT_TRUE(editor);
    const QByteArray original = hashOf(file);
    drawRectangle(geometryOf(*editor));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    key(QStringLiteral("ctrl+shift+c"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    QImage copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = clipboardImage();
            return !copied.isNull();
        },
        5000));
    EXPECT_TRUE(samePixels(copied, QImage(file))) << "the clipboard holds the export the file holds";
    QImage plain(copied.size(), QImage::Format_RGB32);
    plain.fill(QColor(200, 40, 40));
    EXPECT_FALSE(samePixels(copied, plain)) << "the rectangle is in it";
}

// Pinned, the editor is kept above once another window has the focus; unpinned, it is not.
TEST_P(EditorBarsProcess, PinKeepsTheWindowAboveOnceItLosesFocus) {
    writeDefaults();
    ASSERT_TRUE(start());
    TestWindowProcess::Options o;
    o.windowClass = QStringLiteral("ZrPinOther");
    o.title = QStringLiteral("pin-other");
    o.geometry = QRect(30, 30, 300, 200);
    TestWindowProcess other(o);
    ASSERT_TRUE(other.waitUntilShown());
    const auto editor = openFileEditor(QStringLiteral("pinned.png"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(click(QStringLiteral("Pin window (Ctrl+Super+P)")));
    ASSERT_TRUE(controlCentre(QStringLiteral("Unpin window (Ctrl+Super+P)")));
    EXPECT_FALSE(isAbove(*editor)) << "the active editor is not held above";
    xdotool({"windowactivate", "--sync", QString::number(other.windowID())});
    ASSERT_TRUE(waitUntil([&] { return isAbove(*editor); }, 5000));
    xdotool({"windowactivate", "--sync", *editor});
    ASSERT_TRUE(click(QStringLiteral("Unpin window (Ctrl+Super+P)")));
    xdotool({"windowactivate", "--sync", QString::number(other.windowID())});
    QTest::qWait(500);
    EXPECT_FALSE(isAbove(*editor));
}

INSTANTIATE_TEST_SUITE_P(Compositing, EditorBarsProcess, ::testing::Bool(), [](const auto& info) {
    return info.param ? "withCompositor" : "withoutCompositor";
});
