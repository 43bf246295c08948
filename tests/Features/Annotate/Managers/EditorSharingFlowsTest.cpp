#include "EditorFixture.h"

#include "Features/Annotate/Components/AnnotateBottomBarView.h"
#include "Features/Annotate/Managers/AnnotateDragCompletionPolicy.h"
#include "Features/Annotate/Managers/AnnotateWindowEventRouter.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

using Presentation = AnnotateDragRestorePresentation;
using Action = AnnotateDragCompletionAction;

class EditorSharingFlowsTest : public EditorFixture {
protected:
    // A card's editor whose capture was uploaded as `key` at `link`.
    AnnotateWindowController* openUploaded(const QString& name, bool stale = false) {
        QuickAccessItem item = itemFor(writeImage(name));
        item.cloudURL = QUrl(QStringLiteral("https://cdn.example/old.png"));
        item.cloudKey = QStringLiteral("old-key");
        item.isCloudStale = stale;
        services.items.first() = item;
        manager.openAnnotation(item);
        return manager.controllerForItem(item.id);
    }
    AnnotateWindowController* controllerFor(const QString& name) {
        for (AnnotateWindowController* c : manager.controllers())
            if (c->state().sourceURL() && c->state().sourceURL()->fileName() == name)
                return c;
        return nullptr;
    }
    static QuickAccessCloudUploadResult uploaded(const QString& key) {
        return {QUrl(QStringLiteral("https://cdn.example/%1.png").arg(key)), key};
    }
};

} // namespace

TEST(AnnotateDragCompletionPolicy, Table) {
    struct Row {
        bool success, close, bringForward;
        Action expected;
    };
    const Row rows[] = {
        {true, true, false, Action::closeEditor()},
        {true, true, true, Action::closeEditor()},
        {true, false, true, Action::restoreEditor(Presentation::bringToFront)},
        {true, false, false, Action::restoreEditor(Presentation::keepBehind)},
        {false, true, false, Action::restoreEditor(Presentation::bringToFront)},
        {false, false, false, Action::restoreEditor(Presentation::bringToFront)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(AnnotateDragCompletionPolicy::action(r.success, r.close, r.bringForward), r.expected)
            << r.success << r.close << r.bringForward;
}

// When a copy or save must ask about the cloud, and when a copy leaves the source alone.
TEST_F(EditorSharingFlowsTest, CloudConfirmationAndCombineProtectionTable) {
    AnnotateWindowController* current = openUploaded(QStringLiteral("current.png"));
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->requiresCloudOverwriteConfirmation()) << "a current upload";
    current->state().document().addAnnotation(rectangle());
    EXPECT_TRUE(current->requiresCloudOverwriteConfirmation()) << "edited since";
    EXPECT_FALSE(current->protectsSourceFromImplicitCombineWrite());

    AnnotateWindowController* stale = openUploaded(QStringLiteral("stale.png"), true);
    EXPECT_TRUE(stale->requiresCloudOverwriteConfirmation()) << "marked stale by an earlier save";

    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("plain.png"))));
    AnnotateWindowController* plain = controllerFor(QStringLiteral("plain.png"));
    plain->state().document().addAnnotation(rectangle());
    EXPECT_FALSE(plain->requiresCloudOverwriteConfirmation()) << "no link never asks";

    ASSERT_TRUE(manager.openCombineImages(
        {writeImage(QStringLiteral("a.png")), writeImage(QStringLiteral("b.png"))}));
    AnnotateWindowController* combined = nullptr;
    for (AnnotateWindowController* c : manager.controllers())
        if (c->state().combine().isCombineMode())
            combined = c;
    ASSERT_TRUE(combined);
    EXPECT_TRUE(combined->protectsSourceFromImplicitCombineWrite());
}

// Copy of a current upload puts the link on the clipboard and rewrites nothing; a changed file
// editor copies the image and writes the file in the background, without the after-capture copy.
TEST_F(EditorSharingFlowsTest, CopyCopiesTheLinkOrTheImage) {
    AnnotateWindowController* uploadedEditor = openUploaded(QStringLiteral("linked.png"));
    services.events.clear();
    Q_EMIT uploadedEditor->router()->annotateCopyAndClose();
    ASSERT_TRUE(windowGone());
    EXPECT_THAT(services.events, Contains(QStringLiteral("clipboardText:https://cdn.example/old.png")));
    EXPECT_THAT(services.events, Not(Contains(QStringLiteral("write:linked.png"))));

    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("edited.png"))));
    onlyController()->state().document().addAnnotation(rectangle());
    services.events.clear();
    Q_EMIT onlyController()->router()->annotateCopyAndClose();
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("persist:edited.png")); }));
    EXPECT_EQ(services.events.first(), QStringLiteral("render"));
    EXPECT_THAT(services.events, Contains(QStringLiteral("clipboard")));
    EXPECT_THAT(services.events, Contains(QStringLiteral("write:edited.png")));
    EXPECT_THAT(services.events, Not(Contains(QStringLiteral("copyEdited:edited.png"))));
}

// An edited upload asks first; Overwrite uploads a new object, puts its link on the clipboard,
// deletes the old key and records the link on the card. Cancel copies nothing.
TEST_F(EditorSharingFlowsTest, CopyOfAnEditedUploadReuploads) {
    AnnotateWindowController* editor = openUploaded(QStringLiteral("shot.png"));
    editor->state().document().addAnnotation(rectangle());
    Q_EMIT editor->router()->annotateCopyAndClose();
    ASSERT_EQ(services.scriptedDialogs.cloudOverwrites.size(), 1u);
    services.events.clear();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, false);
    EXPECT_TRUE(services.events.isEmpty());
    EXPECT_FALSE(manager.controllers().isEmpty());

    services.fakeCloud.results.push_back(uploaded(QStringLiteral("new-key")));
    Q_EMIT editor->router()->annotateCopyAndClose();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, true);
    ASSERT_TRUE(windowGone());
    EXPECT_THAT(services.fakeCloud.events, ElementsAre("upload:shot.png", "delete:old-key"));
    EXPECT_THAT(services.events, Contains(QStringLiteral("writeNow:shot.png")));
    EXPECT_THAT(services.events, Contains(QStringLiteral("clipboardText:https://cdn.example/new-key.png")));
    EXPECT_THAT(services.events,
                Contains(QStringLiteral("cardLink:https://cdn.example/new-key.png:new-key")));
    EXPECT_FALSE(log.contains(QStringLiteral("new-key"))) << "links and keys stay out of the log";
}

// The bar's upload: while it runs the editor takes no edits; a failure shows its text in the
// banner, keeps the editor open and leaves the link; a success closes this editor.
TEST_F(EditorSharingFlowsTest, BarUploadLocksFailsOpenAndSucceedsClosed) {
    AnnotateWindowController* editor = openUploaded(QStringLiteral("bar.png"), true);
    editor->window()->show();
    services.fakeCloud.results.push_back(std::unexpected(QStringLiteral("The server could not be reached.")));
    Q_EMIT editor->router()->annotateCloudUpload();
    ASSERT_EQ(services.scriptedDialogs.cloudOverwrites.size(), 1u) << "a stale upload with a key asks";
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, true);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Annotate cloud upload failed")); }));
    EXPECT_FALSE(manager.controllers().isEmpty());
    EXPECT_FALSE(editor->isCloudUploading());
    EXPECT_EQ(editor->state().cloudURL(), QUrl(QStringLiteral("https://cdn.example/old.png")));
    EXPECT_TRUE(log.contains(QStringLiteral("Annotate cloud upload started")));
    const QLabel* banner = editor->mainView()->canvas()->errorBanner();
    EXPECT_TRUE(banner->isVisibleTo(editor->window())) << "the failure shows in the banner";
    EXPECT_EQ(banner->text(), QStringLiteral("The server could not be reached."));

    services.fakeCloud.results.push_back(uploaded(QStringLiteral("fresh")));
    Q_EMIT editor->router()->annotateCloudUpload();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, true);
    EXPECT_TRUE(editor->isCloudUploading());
    EXPECT_FALSE(editor->mainView()->canvas()->isEnabled()) << "the canvas is inert meanwhile";
    EXPECT_TRUE(editor->mainView()->bottomBarView()->progressLine()->isVisibleTo(editor->window()));
    ASSERT_TRUE(windowGone());
    EXPECT_THAT(services.events, Contains(QStringLiteral("clipboardText:https://cdn.example/fresh.png")));
}

// A successful upload closes the editor it started in, not the one the user went on to.
TEST_F(EditorSharingFlowsTest, BarUploadClosesItsOwnEditorOnly) {
    AnnotateWindowController* uploading = openUploaded(QStringLiteral("mine.png"), true);
    uploading->window()->show();
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("other.png"))));
    AnnotateWindowController* other = controllerFor(QStringLiteral("other.png"));
    ASSERT_TRUE(other);
    services.fakeCloud.results.push_back(uploaded(QStringLiteral("mine")));
    Q_EMIT uploading->router()->annotateCloudUpload();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, true);
    other->window()->show();
    other->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return manager.controllers().size() == 1; }, 10000));
    EXPECT_EQ(manager.controllers().first(), other);
    EXPECT_TRUE(other->window()->isVisible());
}

// A combined image has no file of its own: a temporary render goes up, the sources stay as they
// were, and the editor closes on success.
TEST_F(EditorSharingFlowsTest, CombinedImageUploadsATemporaryRender) {
    ASSERT_TRUE(manager.openCombineImages(
        {writeImage(QStringLiteral("left.png")), writeImage(QStringLiteral("right.png"))}));
    AnnotateWindowController* combined = onlyController();
    ASSERT_TRUE(combined && combined->protectsSourceFromImplicitCombineWrite());
    services.fakeCloud.results.push_back(uploaded(QStringLiteral("combined")));
    services.events.clear();
    Q_EMIT combined->router()->annotateCloudUpload();
    ASSERT_TRUE(windowGone());
    ASSERT_EQ(services.fakeCloud.events.size(), 1);
    EXPECT_TRUE(services.fakeCloud.events.first().startsWith(QStringLiteral("upload:combined-")))
        << services.fakeCloud.events.first().toStdString();
    for (const QString& event : services.events)
        EXPECT_FALSE(event.contains(QStringLiteral("left.png")) ||
                     event.contains(QStringLiteral("right.png")))
            << event.toStdString();
    EXPECT_THAT(services.events, Contains(QStringLiteral("clipboardText:https://cdn.example/combined.png")));
}

// The shortcut is ignored where the button would not be shown or enabled.
TEST_F(EditorSharingFlowsTest, CloudShortcutNeedsAShownEnabledButton) {
    AnnotateWindowController* editor = openUploaded(QStringLiteral("quiet.png"));
    Q_EMIT editor->router()->annotateCloudUpload(); // uploaded and current
    services.uploadActionEnabled = false;
    editor->state().document().addAnnotation(rectangle());
    Q_EMIT editor->router()->annotateCloudUpload(); // upload switched off in the card settings
    EXPECT_TRUE(services.scriptedDialogs.cloudOverwrites.empty());
    EXPECT_TRUE(services.fakeCloud.events.isEmpty());
}

// Delete asks; a failed Trash move keeps the history rows, the sidecar and the card and leaves the
// editor open; a successful one removes them and closes.
TEST_F(EditorSharingFlowsTest, DeleteMovesToTrashFirst) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("gone.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* editor = manager.controllerForItem(item.id);
    services.trashError = QStringLiteral("Permission denied");
    services.events.clear();
    Q_EMIT editor->router()->annotateDeleteImage();
    ASSERT_EQ(services.scriptedDialogs.deleteNames, QStringList{QStringLiteral("gone.png")});
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.deletes, true);
    EXPECT_THAT(services.events, ElementsAre("trash:gone.png"));
    EXPECT_FALSE(manager.controllers().isEmpty());
    EXPECT_EQ(editor->mainView()->canvas()->errorBanner()->text(), QStringLiteral("Permission denied"));

    services.trashError.reset();
    services.events.clear();
    Q_EMIT editor->router()->annotateDeleteImage();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.deletes, true);
    ASSERT_TRUE(windowGone());
    EXPECT_THAT(services.events, ElementsAre("trash:gone.png", "history:gone.png", "deleteSession:gone.png",
                                             "removeItem", "windowOpen:0", "resume"));
}

// Drag-out: a success with the defaults writes the edit and dismisses the card; with
// "annotate.closeAfterDrag" off the editor stays with its edits unsaved.
TEST_F(EditorSharingFlowsTest, DragEndClosesOrKeeps) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("dragged.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* editor = manager.controllerForItem(item.id);
    editor->state().document().addAnnotation(rectangle());
    defaults.set(QStringLiteral("annotate.closeAfterDrag"), false);
    Q_EMIT editor->router()->annotateDragStarted();
    Q_EMIT editor->router()->annotateDragEnded(true);
    EXPECT_FALSE(manager.controllers().isEmpty());
    EXPECT_TRUE(editor->state().document().hasUnsavedChanges());

    defaults.set(QStringLiteral("annotate.closeAfterDrag"), true);
    services.events.clear();
    Q_EMIT editor->router()->annotateDragStarted();
    Q_EMIT editor->router()->annotateDragEnded(true);
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("persist:dragged.png")); }));
    EXPECT_THAT(services.events, Contains(QStringLiteral("dismissCard")));
    EXPECT_THAT(services.events, Contains(QStringLiteral("write:dragged.png")));
}

// Share offers what the desktop has: the image, the image as a file, or the file opened in the
// default application; each leaves the editor open.
TEST_F(EditorSharingFlowsTest, ShareMenuCopiesOrOpensTheRenderedImage) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("shared.png"))));
    AnnotateWindowController* editor = onlyController();
    editor->state().document().addAnnotation(rectangle());
    QMenu* menu = nullptr;
    for (QMenu* m : editor->mainView()->bottomBarView()->findChildren<QMenu*>())
        if (!m->actions().isEmpty() && m->actions().first()->text() == QStringLiteral("Copy Image"))
            menu = m;
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    const struct {
        int item;
        QString event;
    } rows[] = {{0, QStringLiteral("clipboard")},
                {1, QStringLiteral("clipboardFiles:1")},
                {2, QStringLiteral("openDefault")}};
    for (const auto& row : rows) {
        services.events.clear();
        menu->actions()[row.item]->trigger();
        EXPECT_THAT(services.events, Contains(row.event)) << row.item;
        EXPECT_THAT(services.events, Not(Contains(QStringLiteral("write:shared.png")))) << "the source stays";
    }
    EXPECT_FALSE(manager.controllers().isEmpty());
    EXPECT_TRUE(editor->state().document().hasUnsavedChanges());
}

// Pin flips the document's flag and the window's resting level; add images imports what loads.
TEST_F(EditorSharingFlowsTest, PinAndAddImages) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("base.png"))));
    AnnotateWindowController* editor = onlyController();
    Q_EMIT editor->router()->annotateTogglePin();
    EXPECT_TRUE(editor->state().isPinned());
    EXPECT_TRUE(editor->window()->isRestingAbove());
    Q_EMIT editor->router()->annotateTogglePin();
    EXPECT_FALSE(editor->window()->isRestingAbove());

    Q_EMIT editor->router()->annotateAddImage();
    ASSERT_EQ(services.scriptedDialogs.addImagePanels.size(), 1u);
    const QUrl notAnImage = writeBytes(QStringLiteral("notes.png"), "text");
    services.scriptedDialogs.addImagePanels.front()(
        {writeImage(QStringLiteral("one.png")), notAnImage, writeImage(QStringLiteral("two.png"))});
    EXPECT_EQ(editor->state().combine().combineImageCount(), 3);
}

// The editor offers the upload only where one can run: a hosted cloud that has not answered shows
// no button and its shortcut does nothing; the button comes when the cloud turns ready and goes
// when it stops.
TEST_F(EditorSharingFlowsTest, TheCloudButtonFollowsWhetherAnUploadCanRun) {
    services.fakeCloud.configured = false;
    manager.openAnnotation(itemFor(writeImage(QStringLiteral("ready.png"))));
    AnnotateWindowController* editor = controllerFor(QStringLiteral("ready.png"));
    ASSERT_TRUE(editor && editor->mainView());
    AnnotateBottomBarView* bar = editor->mainView()->bottomBarView();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->cloudButton()->isVisibleTo(bar));
    editor->requestCloudUpload();
    EXPECT_TRUE(services.fakeCloud.events.isEmpty()) << "no upload where none can run";

    services.fakeCloud.configured = true;
    services.fakeCloud.readinessChanged();
    EXPECT_TRUE(bar->cloudButton()->isVisibleTo(bar));
    services.fakeCloud.configured = false;
    services.fakeCloud.readinessChanged();
    EXPECT_FALSE(bar->cloudButton()->isVisibleTo(bar));
}
