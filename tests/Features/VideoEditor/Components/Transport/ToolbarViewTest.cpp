/*
 * Drives the editor's toolbar through real clicks and key presses and checks that buttons,
 * document state and files on disk agree afterwards. Each test builds its own fixture, which opens
 * a source file and shows the toolbar in a window. Input goes to a button or to the focused
 * widget, the document changes, and the test then reads the toolbar back. Closing the popover and
 * reading file details finish later, so those results are waited for, while the other effects are
 * checked at once.
 */
#include "Features/VideoEditor/Components/EditorViewFixture.h"
#include "Features/VideoEditor/Components/Inspector/VideoDetailsSidebarView.h"
#include "Features/VideoEditor/Components/Transport/VideoEditorToolbarView.h"
#include "Shared/Styles/ToolbarButton.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

// The default name has two dots, so a test that shows or edits it also proves that only the last
// part counts as the extension.
struct Toolbar : EditorViewFixture {
    VideoEditorToolbarView* toolbar;
    explicit Toolbar(const QString& name = QStringLiteral("clip.final.mov")) : EditorViewFixture(name) {
        toolbar = show<VideoEditorToolbarView>();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The offscreen platform leaves no window active once a popup closes.
        if (!QApplication::activePopupWidget() && !window.isActiveWindow()) {
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        // A key goes where the keyboard focus is, as it would for a user; the toolbar takes it
        // only when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : toolbar;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

TEST(VideoEditorToolbarView, UndoIsDimmedAndInertWithoutHistoryAndActiveAfterAnEdit) {
    Toolbar t;
    ToolbarButton* undo = t.toolbar->undoButton();
    EXPECT_DOUBLE_EQ(undo->configuration().opacity, 0.4);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_DOUBLE_EQ(t.toolbar->redoButton()->configuration().opacity, 0.4);
    QTest::mouseClick(undo, Qt::LeftButton);
    t.key(Qt::Key_Z, Qt::ControlModifier);
    // An undo that had run would have left something to redo, so this shows that neither the click
    // nor the key did anything.
    EXPECT_FALSE(t.state->canRedo());

    // One edit makes one history step: a single undo empties the zoom list and a single redo
    // brings the segment back.
    t.state->addZoom(1);
    EXPECT_DOUBLE_EQ(undo->configuration().opacity, 1.0);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    t.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(t.state->zoomSegments().empty());
    EXPECT_DOUBLE_EQ(t.toolbar->redoButton()->configuration().opacity, 1.0);
    t.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(t.state->zoomSegments().size(), 1u);
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(t.state->zoomSegments().empty());
}

TEST(VideoEditorToolbarView, ColumnTogglesFollowTheirFlagsAndKeys) {
    Toolbar t;
    ToolbarButton* left = t.toolbar->leftSidebarButton();
    ToolbarButton* right = t.toolbar->rightSidebarButton();
    ASSERT_TRUE(left && right);
    // The tooltip names what the next press will do, so it changes from Show to Hide together with
    // the flag.
    EXPECT_EQ(left->toolTip(), QStringLiteral("Show Left Sidebar (Ctrl+B)"));
    t.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(t.state->isLeftSidebarVisible());
    EXPECT_TRUE(left->configuration().isSelected);
    EXPECT_EQ(left->toolTip(), QStringLiteral("Hide Left Sidebar (Ctrl+B)"));
    t.key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(t.state->isRightSidebarVisible());
    EXPECT_EQ(right->toolTip(), QStringLiteral("Hide Right Sidebar (Ctrl+Shift+B)"));
    // The click must undo what the key did, which shows that both routes switch the same flag.
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(t.state->isRightSidebarVisible());
    EXPECT_FALSE(right->configuration().isSelected);
    // The sides are as wide as each other, so the name sits in the middle of the row.
    EXPECT_EQ(t.toolbar->leftSidebarButton()->parentWidget()->width(), right->parentWidget()->width());
}

TEST(VideoEditorToolbarView, TheInfoKeyOpensThePopoverAndAClickOutsideClosesIt) {
    Toolbar t;
    t.key(Qt::Key_I);
    ASSERT_TRUE(t.toolbar->popover());
    QWidget* popover = t.toolbar->popover();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->size(), QSize(320, 380));
    EXPECT_TRUE(popover->findChild<VideoDetailsSidebarView*>());
    EXPECT_TRUE(t.state->isVideoInfoSidebarVisible());
    EXPECT_TRUE(t.toolbar->infoButton()->configuration().isSelected);
    EXPECT_EQ(t.toolbar->infoButton()->displayedSymbol(), QStringLiteral("info.circle.fill"));
    EXPECT_EQ(t.toolbar->infoButton()->toolTip(), QStringLiteral("Hide Video Info (I)"));

    // A press outside the popup closes it; the info button follows.
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-40, -40));
    // The popover may outlive the click for a moment, so its end is waited for; the flag and the
    // button are read only after that.
    EXPECT_TRUE(waitUntil([&] { return !t.toolbar->popover(); }));
    EXPECT_FALSE(t.state->isVideoInfoSidebarVisible());
    EXPECT_FALSE(t.toolbar->infoButton()->configuration().isSelected);

    // I again opens it; I while it is open closes it.
    t.key(Qt::Key_I);
    ASSERT_TRUE(t.toolbar->popover());
    // Sent to the popover itself rather than through key(), because an open popup receives the
    // keyboard instead of the window beneath it.
    QTest::keyClick(t.toolbar->popover(), Qt::Key_I);
    EXPECT_TRUE(waitUntil([&] { return !t.toolbar->popover(); }));
    EXPECT_FALSE(t.state->isVideoInfoSidebarVisible());

    // The close button of the details closes it the same way.
    t.state->setVideoInfoSidebarVisible(true);
    // Setting the flag alone opens the popover, with no key or click, so the document state is
    // what drives it.
    ASSERT_TRUE(t.toolbar->popover());
    auto* close = t.toolbar->popover()->findChild<QWidget*>(QStringLiteral("videoDetailsClose"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !t.toolbar->popover(); }));
    EXPECT_FALSE(t.toolbar->infoButton()->configuration().isSelected);
}

TEST(VideoEditorToolbarView, ThePopoverPaintsBeforeASlowFileReadReturns) {
    Toolbar t;
    // Fonts and symbols loaded once, as a returning user's second opening finds them.
    VideoDetailsSidebarView(*t.state, [](const QString&) { return VideoFileAttributes::unknown(); }).grab();
    // The file system answers only when the test lets it, as a stalled network mount would.
    auto gate = std::make_shared<QSemaphore>();
    t.toolbar->setFileAttributesReader([gate](const QString& path) {
        gate->acquire();
        return VideoFileAttributes::read(path);
    });
    QElapsedTimer clock;
    clock.start();
    t.key(Qt::Key_I);
    ASSERT_TRUE(t.toolbar->popover());
    // Grabbing paints the popover now, so the measured time covers a full paint and not just the
    // creation of the widget.
    const QImage shown = t.toolbar->popover()->grab().toImage();
    const qint64 elapsed = clock.elapsed();
    // The details go away with the popover, and a QPointer turns null when that happens, so the
    // checks below cannot touch a deleted view.
    QPointer<VideoDetailsSidebarView> details = t.toolbar->popover()->findChild<VideoDetailsSidebarView*>();
    ASSERT_TRUE(details);
    EXPECT_FALSE(shown.isNull());
    EXPECT_TRUE(details->isReadingAttributes());
    // A dash stands in for the size while the read is pending.
    EXPECT_EQ(details->content().value(QStringLiteral("Size")), QStringLiteral("\u2014"));
    // The time itself is bench_video_details_popover's figure; here the opening must not wait.
    RecordProperty("popover_open_and_paint_ms", int(elapsed));

    gate->release();
    bool read = false;
    QObject::connect(details, &VideoDetailsSidebarView::attributesRead, [&] { read = true; });
    // Ends on either outcome: the read arrived, or the view was deleted. The second case then
    // fails at the next assertion instead of running out the wait.
    EXPECT_TRUE(waitUntil([&] { return !details || read; }));
    ASSERT_TRUE(details);
    t.keepShot(t.toolbar->popover(), QStringLiteral("popover"));
    t.keepShot(&t.window, QStringLiteral("toolbar"));
    EXPECT_EQ(details->content().value(QStringLiteral("Size")), QStringLiteral("12 KB"));
    EXPECT_NE(details->content().section(QStringLiteral("Dates"))->rows.size(), 0u);
}

TEST(VideoEditorToolbarView, RenameKeepsTheFieldOpenOnErrorsAndEscapeClosesIt) {
    Toolbar t;
    // A second file beside the source gives the rename something to collide with: typing "taken"
    // leads to taken.mov.
    t.opened.file(QStringLiteral("taken.mov"));
    EXPECT_EQ(t.toolbar->nameLabel()->text(), QStringLiteral("clip.final.mov"));
    QTest::mouseClick(t.toolbar->renameButton(), Qt::LeftButton);
    QLineEdit* field = t.toolbar->renameField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(t.state->isRenamingFile());
    // Only the stem is offered for editing. The extension is put back on renaming, which is why
    // "renamed" becomes renamed.mov below.
    EXPECT_EQ(field->text(), QStringLiteral("clip.final"));
    EXPECT_TRUE(field->hasFocus());

    // Plain keys type into the field: I and Backspace never reach the window's shortcuts.
    field->end(false);
    // The caret was moved to the end without a selection; had the name still been selected, this
    // key would have replaced it instead of giving "clip.finali".
    QTest::keyClick(field, Qt::Key_I);
    EXPECT_EQ(field->text(), QStringLiteral("clip.finali"));
    EXPECT_FALSE(t.state->isVideoInfoSidebarVisible());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("clip.final"));

    // Names that must be refused: one already taken, one of spaces only, one with a path separator
    // and one with an embedded null character. The last two share a message.
    struct Case {
        QString typed, error;
    } refused[] = {
        {QStringLiteral("taken"), QStringLiteral("A file with this name already exists")},
        {QStringLiteral("   "), QStringLiteral("Filename cannot be empty")},
        {QStringLiteral("a/b"), QStringLiteral("Filename cannot contain \"/\" or be \".\" or \"..\"")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("Filename cannot contain \"/\" or be \".\" or \"..\"")}};
    // The field stays open from one case to the next, so each refusal also has to replace the
    // message of the one before.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_EQ(t.toolbar->renameError(), c.error);
        EXPECT_TRUE(t.toolbar->renameErrorLabel()->isVisible());
        // A refused name must leave the source file where it was.
        EXPECT_TRUE(QFileInfo::exists(t.url.toLocalFile()));
    }
    t.keepShot(&t.window, QStringLiteral("toolbar-rename-error"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(t.state->isRenamingFile());
    // Escape drops the message as well as the field, so an old error does not greet the next
    // rename.
    EXPECT_FALSE(t.toolbar->renameError());
    EXPECT_FALSE(t.toolbar->renameErrorLabel()->isVisible());

    // The next start fills the field again, and Return renames.
    QTest::mouseClick(t.toolbar->renameButton(), Qt::LeftButton);
    // Filled from the current file name, not from the refused text that was typed last.
    EXPECT_EQ(field->text(), QStringLiteral("clip.final"));
    field->setText(QStringLiteral("renamed"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(t.toolbar->nameLabel()->text(), QStringLiteral("renamed.mov"));
    EXPECT_TRUE(QFileInfo::exists(t.opened.home.filePath(QStringLiteral("renamed.mov"))));
}

TEST(VideoEditorToolbarView, AGifSourceShowsNoColumnToggles) {
    // Both spellings are tried because the extension must be recognised whatever its case.
    for (const QString& name : {QStringLiteral("loop.gif"), QStringLiteral("LOOP.GIF")}) {
        Toolbar t(name);
        // The buttons are null for a GIF, not merely hidden, so code that uses them has to check
        // first.
        EXPECT_FALSE(t.toolbar->leftSidebarButton());
        EXPECT_FALSE(t.toolbar->rightSidebarButton());
        // The shortcut must be off too, or a column could open with no button to close it.
        t.key(Qt::Key_B, Qt::ControlModifier);
        EXPECT_FALSE(t.state->isLeftSidebarVisible());
        // The empty right side still takes the left one's width.
        EXPECT_EQ(t.toolbar->reservedSideWidth(), t.toolbar->undoButton()->parentWidget()->width());
    }
}

TEST(VideoEditorToolbarView, NamesLoseOnlyTheirLastExtensionAndLongOnesAreShortenedInTheMiddle) {
    // The cut is at the last dot. A name without one stays whole, a name that starts with its only
    // dot has an empty stem, and a trailing dot is simply removed.
    struct Case {
        const char* file;
        const char* stem;
    } cases[] = {
        {"/v/clip.final.mov", "clip.final"}, {"/v/README", "README"}, {"/v/.hidden", ""}, {"/v/a.", "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(
            VideoEditorToolbarView::filenameWithoutExtension(QUrl::fromLocalFile(QString::fromUtf8(c.file))),
            QString::fromUtf8(c.stem))
            << c.file;

    // 120 letters and the ending make 128 characters, far wider than the 320 points the label may
    // use.
    Toolbar t(QString(120, QLatin1Char('n')) + QStringLiteral("-end.mov"));
    const QString shown = t.toolbar->nameLabel()->text();
    // The character is the ellipsis. Start and ending both survive around it, so the extension
    // stays readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("nnn")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-end.mov")));
    EXPECT_LE(t.toolbar->nameLabel()->fontMetrics().horizontalAdvance(shown), 320);
}

} // namespace
