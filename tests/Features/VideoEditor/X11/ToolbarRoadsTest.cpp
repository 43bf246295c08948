#include "VideoEditorProcess.h"

namespace {

// The application's mapped windows of exactly `size` (the details popover is one).
QStringList windowsOfSize(qint64 pid, QSize size) {
    QStringList found;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (isViewable(id) && geometryOf(id).size() == size)
            found << id;
    return found;
}

class ToolbarRoads : public VideoEditorProcess {
protected:
    // An editor on a 4 s movie whose facts are loaded, active.
    QString openEditor(const QString& name = QStringLiteral("clip.mp4")) {
        writeDefaults();
        movie = home.filePath(name);
        EXPECT_TRUE(makeMovie(movie, {640, 360}, QStringLiteral("0x3050d0"), 4));
        EXPECT_TRUE(start());
        EXPECT_TRUE(send(home, movie));
        EXPECT_TRUE(awaitEditors(1)) << logText(home).toStdString();
        EXPECT_TRUE(waitLog(QStringLiteral("Video metadata loaded"))) << logText(home).toStdString();
        const QString editor = editors().value(0);
        EXPECT_TRUE(activateAndAwaitFocus(editor));
        return editor;
    }
    bool titleMarked(const QString& editor, bool marked) {
        return waitUntil([&] { return windowTitle(editor).contains(u'*') == marked; }, 5000);
    }
    QString movie;
};

// I opens the details popover below the toolbar and I again closes it; the editor keeps the keys.
TEST_P(ToolbarRoads, TheInfoKeyOpensAndClosesTheDetailsPopover) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    const QSize popover(320, 380);
    ASSERT_TRUE(windowsOfSize(app.processId(), popover).isEmpty());
    key(QStringLiteral("i"));
    ASSERT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).size() == 1; }, 10000))
        << "no 320 × 380 window appeared\n"
        << logText(home).toStdString();
    const QRect shown = geometryOf(windowsOfSize(app.processId(), popover).first());
    const QRect window = geometryOf(editor);
    EXPECT_GT(shown.top(), window.top());
    EXPECT_LT(shown.top(), window.top() + 120) << "the popover hangs below the toolbar";
    key(QStringLiteral("i"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).isEmpty(); }, 10000))
        << "I again leaves the popover open";
    // The keys still reach the editor: I opens it once more.
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("i"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).size() == 1; }, 10000));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).isEmpty(); }, 10000));
}

// Z, Delete, Ctrl+Z (the zoom is back), Ctrl+Z (the add undone), Ctrl+Shift+Z: one zoom is left,
// and the title's edited mark follows each step.
TEST_P(ToolbarRoads, UndoAndRedoKeysWalkTheZoomHistory) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_TRUE(titleMarked(editor, false));
    struct Step {
        const char* keys;
        bool marked;
    } steps[] = {{"z", true}, {"Delete", false}, {"ctrl+z", true}, {"ctrl+z", false}, {"ctrl+shift+z", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        key(QString::fromLatin1(step.keys));
        EXPECT_TRUE(titleMarked(editor, step.marked)) << windowTitle(editor).toStdString();
    }
    EXPECT_EQ(logText(home).count(QStringLiteral("Adding zoom segment")), 1);
    EXPECT_EQ(logText(home).count(QStringLiteral("Removing zoom segment")), 1);
}

INSTANTIATE_TEST_SUITE_P(Compositing, ToolbarRoads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "xcompmgr" : "plain"; });

} // namespace
