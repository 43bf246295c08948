/*
 * Runs the quick access manager against a fixture whose panel, clock, clipboard, history, file
 * manager and hot keys record what reaches them. Tests mostly add captures as cards, call the
 * manager as the interface would, and check its list, the recorded calls and the files on disk.
 * Countdowns advance only with `f.clock`. File, pin and shortcut work may finish later on the
 * event loop, so tests wait for a result, or run the loop when the point is that nothing happens.
 * The stack view tests take the view from the panel and check its geometry, transitions and
 * rendered pixels.
 */
#include "Features/QuickAccess/Components/QuickAccessCardTransitionView.h"
#include "Features/QuickAccess/Components/QuickAccessCardView.h"
#include "Features/QuickAccess/Components/QuickAccessStackView.h"
#include "Features/QuickAccess/Managers/QuickAccessSessionSidecars.h"
#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Services/QuickAccessCountdownTimer.h"
#include "Features/QuickAccess/Services/QuickAccessHoverShortcutRegistry.h"
#include "QuickAccessFixture.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/CaptureServiceInterfaces.h"
#include "Services/History/CaptureHistoryRecord.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using K = QuickAccessActionKind;

// The column holds five cards. The oldest one is pinned before the sixth arrives, which shows that
// a pin does not protect a card from being trimmed.
TEST(QuickAccessLifecycle, AddsNewestFirstAndTrimsTheOldest) {
    QuickAccessFixture f;
    // `first` is a copy, so its id and URL can still be used after the card itself has been
    // trimmed.
    const QuickAccessItem first = f.add("1.png");
    EXPECT_TRUE(f.panel->visible);
    EXPECT_EQ(f.panel->calls.count("show"), 1);
    EXPECT_EQ(first.thumbnail.size(), QSize(200, 125));
    // This fills the column to exactly five without dropping a card, so the first one is still
    // there to be pinned.
    for (int i = 2; i <= 5; ++i)
        f.add(QStringLiteral("%1.png").arg(i));
    EXPECT_EQ(f.panel->calls.count("show"), 1); // later cards only move the panel to the active screen
    f.manager->pinScreenshot(first.id);
    // A closer must be registered here, or its absence after the trim would prove nothing.
    ASSERT_TRUE(f.collaborators.pinClosers.count(first.id));

    f.add("6.png");
    EXPECT_EQ(f.names(), QStringList({"6.png", "5.png", "4.png", "3.png", "2.png"}));
    EXPECT_FALSE(f.manager->hasCountdown(first.id));
    EXPECT_FALSE(f.collaborators.pinClosers.count(first.id)); // its pin window closed
    EXPECT_TRUE(QFileInfo::exists(first.url.toLocalFile()));  // trimming never touches a file
    // The open pin had left the column with four visible cards. Trimming it and adding the sixth
    // makes five.
    EXPECT_EQ(f.panel->visibleCount, 5);
}

TEST(QuickAccessLifecycle, SwitchedOffAddsNothing) {
    // The empty map takes the place of the fixture's usual settings, so no value is stored for the
    // switch.
    QuickAccessFixture f(QVariantMap{});
    EXPECT_FALSE(f.manager->isEnabled()); // the registered default is off
    // `waitFor` runs the coroutine to its end, so the checks below see the final state and not one
    // where the card is still on its way.
    EXPECT_FALSE(QCoro::waitFor(f.manager->addScreenshot(f.capture("a.png"))));
    EXPECT_TRUE(f.manager->items().isEmpty());
    EXPECT_FALSE(f.panel->visible);
    EXPECT_TRUE(f.logger.contains("Quick access screenshot skipped; feature disabled"));
}

// Both cards start with 4 s. At 2 s `b` is paused with 2 s left, and at 4.5 s `a` is gone. After
// the resume `b` survives 1.9 s and goes by 2.1 s, so a hover pause keeps the remainder and does
// not start the delay again.
TEST(QuickAccessLifecycle, CountdownRemovesAndHoverPauses) {
    QuickAccessFixture f(
        {{"floatingScreenshot.enabled", true}, {"floatingScreenshot.autoDismissDelay", 4.0}});
    const QuickAccessItem a = f.add("a.png");
    const QuickAccessItem b = f.add("b.png");
    f.clock.advance(2);
    f.manager->setHoveredItem(b.id, true);
    f.manager->pauseCountdown(b.id);
    f.manager->setHoveredItem(a.id, false); // a leave for another card changes nothing
    EXPECT_EQ(f.manager->hoveredItemID(), b.id);
    f.clock.advance(2.5);
    EXPECT_EQ(f.names(), QStringList({"b.png"}));
    // The card leaves the list at once, but its file is deleted later, hence the wait.
    EXPECT_TRUE(
        waitUntil([&] { return !QFileInfo::exists(a.url.toLocalFile()); })); // temp file, no history row
    f.manager->setHoveredItem(b.id, false);
    f.manager->resumeCountdown(b.id);
    f.clock.advance(1.9);
    EXPECT_EQ(f.names(), QStringList({"b.png"}));
    f.clock.advance(0.2);
    EXPECT_TRUE(f.manager->items().isEmpty());
    EXPECT_FALSE(f.panel->visible);
}

// Holding a card for editing also holds the newer ones, including those that arrive during the
// edit. The holds end together and each card gets a full delay, unlike a hover pause, which
// continues with the rest.
TEST(QuickAccessLifecycle, EditingHoldsTheCardAndNewerOnes) {
    QuickAccessFixture f(
        {{"floatingScreenshot.enabled", true}, {"floatingScreenshot.autoDismissDelay", 4.0}});
    const QuickAccessItem a = f.add("a.png");
    const QuickAccessItem b = f.add("b.png");
    // The older card is the one edited. Holding `b` would not show that the hold spreads to newer
    // cards.
    f.manager->pauseCountdownForEditingItem(a.id);
    EXPECT_TRUE(f.manager->isItemCountdownHeld(b.id));
    const QuickAccessItem c = f.add("c.png"); // arrives held
    EXPECT_TRUE(f.manager->countdown(c.id)->isPaused());
    f.clock.advance(10);
    EXPECT_EQ(f.manager->items().size(), 3);
    f.manager->resumeCountdownForEditingItem(a.id); // the full delay again
    // Counted from the resume, 3.9 s is still inside the 4 s delay and 4.1 s is past it, so all
    // three cards go in the second step.
    f.clock.advance(3.9);
    EXPECT_EQ(f.manager->items().size(), 3);
    f.clock.advance(0.2);
    EXPECT_TRUE(f.manager->items().isEmpty());

    // An upload keeps its card paused when the pointer leaves.
    const QuickAccessItem d = f.add("d.png");
    f.manager->pauseCountdownForActivity(d.id);
    // This is the call made when the pointer leaves. It must not lift the activity hold, which
    // ends only with `resumeCountdownForActivity`.
    f.manager->resumeCountdown(d.id);
    f.clock.advance(10);
    EXPECT_EQ(f.names(), QStringList({"d.png"}));
    f.manager->resumeCountdownForActivity(d.id);
    f.clock.advance(4.1);
    EXPECT_TRUE(f.manager->items().isEmpty());
}

// A pinned card stays in the manager's list but is not counted in the column, so `items()` and
// `visibleCount` differ while its window is open.
TEST(QuickAccessLifecycle, PinsAndUnpins) {
    QuickAccessFixture f(
        {{"floatingScreenshot.enabled", true}, {"floatingScreenshot.autoDismissDelay", 4.0}});
    const QuickAccessItem a = f.add("a.png");
    f.manager->togglePin(a.id);
    EXPECT_TRUE(f.manager->item(a.id)->isPinned);
    EXPECT_TRUE(f.manager->item(a.id)->isWindowOpen);
    EXPECT_EQ(f.panel->visibleCount, 0); // hidden while its pin window is open
    f.clock.advance(60);
    EXPECT_TRUE(f.manager->item(a.id)); // a pinned card never expires
    f.manager->togglePin(a.id);
    EXPECT_FALSE(f.manager->item(a.id)->isPinned);
    EXPECT_FALSE(f.manager->item(a.id)->isWindowOpen); // back in the column
    EXPECT_EQ(f.panel->visibleCount, 1);
    // Unpinning gives the card a countdown again: 60 s went by while it was pinned, yet it is
    // removed only after the 4 s delay has passed.
    f.clock.advance(4.1);
    EXPECT_TRUE(f.manager->items().isEmpty());

    // From here the collaborator reports that no pin window was shown. The card must then stay
    // unpinned and keep a countdown, or it would remain in the column with nothing to remove it.
    f.collaborators.pinShows = false;
    const QuickAccessItem b = f.add("b.png");
    f.manager->pinScreenshot(b.id);
    EXPECT_FALSE(f.manager->item(b.id)->isPinned);
    EXPECT_TRUE(f.manager->hasCountdown(b.id));
}

// Removing a card deletes its temporary file only when nothing may still need it. An unanswered
// history query counts as a reason to keep the file, while a history row counts for nothing once
// history is switched off.
TEST(QuickAccessLifecycle, RemovalKeepsFilesThatAreStillNeeded) {
    const struct {
        const char* what;
        bool historyRow, historyUnavailable, historyOff, onClipboard, kept;
    } cases[] = {
        {"history row", true, false, false, false, true},
        {"history row but history off", true, false, true, false, false},
        {"history could not be asked", false, true, false, false, true},
        {"on the clipboard", false, false, false, true, true},
        {"nothing refers to it", false, false, false, false, false},
    };
    // Each case gets its own fixture, so history paths and clipboard references cannot leak from
    // one row into the next.
    for (const auto& c : cases) {
        QuickAccessFixture f;
        const QuickAccessItem item = f.add("shot.png");
        // The tests enter and look up history paths in this cleaned form. The clipboard entry
        // below is a bare file name instead.
        const QString path = QDir::cleanPath(item.url.toLocalFile());
        if (c.historyRow)
            f.history.paths << path;
        f.history.unavailable = c.historyUnavailable;
        f.history.enabled = !c.historyOff;
        if (c.onClipboard)
            f.clipboard.referenced << "shot.png";
        f.manager->removeItem(item.id);
        // The decision about the file is taken after `removeItem` returns. Cases that keep the
        // file offer no event to wait for, so the loop is run a fixed number of times. A change
        // that adds another queued step needs another pass here.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(QFileInfo::exists(path), c.kept) << c.what;
    }
    // A saved file is never deleted, and dismissing never deletes.
    QuickAccessFixture f;
    // The capture is written to the export folder, which makes it a saved file. `f.add` produces
    // temporary ones.
    const QUrl saved = f.capture("saved.png", Qt::green, f.dir.filePath("export"));
    const auto card = QCoro::waitFor(f.manager->addScreenshot(saved));
    f.manager->removeItem(card->id);
    const QuickAccessItem temp = f.add("temp.png");
    // `dismissCard` is used on a file that `removeItem` would delete, since no history row or
    // clipboard refers to it. That it survives is due to the call alone.
    f.manager->dismissCard(temp.id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(saved.toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(temp.url.toLocalFile()));
}

// An edit hold is set first, so that `dismissAll` has state to clear beyond the cards: the set of
// edited ids must end empty as well.
TEST(QuickAccessLifecycle, DismissAllAndReplacement) {
    QuickAccessFixture f;
    const QuickAccessItem a = f.add("a.png");
    f.add("b.png");
    f.manager->pauseCountdownForEditingItem(a.id);
    // Copies are taken before and after, because the update changes the manager's own item.
    const QuickAccessItem before = *f.manager->item(a.id);
    // No generation is passed, so the image is applied without being checked against one. It is
    // scaled to a longest side of 200: 1000 x 500 becomes 200 x 100.
    f.manager->updateItemThumbnail(a.id, QImage(1000, 500, QImage::Format_RGB32));
    const QuickAccessItem after = *f.manager->item(a.id);
    EXPECT_NE(before.thumbnailVersion, after.thumbnailVersion);
    EXPECT_EQ(after.thumbnail.size(), QSize(200, 100));
    // Generations count up from 1 for a card. Taking one marks results that carry a smaller number
    // as outdated.
    EXPECT_EQ(f.manager->nextThumbnailGeneration(a.id), 1u);
    EXPECT_EQ(f.manager->nextThumbnailGeneration(a.id), 2u);
    // The latest generation is 2 and this image carries 1, so it must be dropped. Had it been
    // applied, the size would no longer be 200 x 100.
    f.manager->updateItemThumbnail(a.id, QImage(10, 10, QImage::Format_RGB32), std::nullopt, 1);
    EXPECT_EQ(f.manager->item(a.id)->thumbnail.size(), QSize(200, 100)); // older generation dropped

    f.manager->dismissAll();
    EXPECT_TRUE(f.manager->items().isEmpty());
    EXPECT_TRUE(f.manager->editingItemIds().isEmpty());
    EXPECT_FALSE(f.panel->visible);
    // The call to close pins goes out even though no card is pinned here.
    EXPECT_TRUE(f.collaborators.calls.contains("closeAllPins"));
}

// Loading tolerates stored values it does not know: "middle" and "fade" fall back to defaults, and
// the text "10" is read as a number. The stored values must stay as they were, so a fallback is
// not written over them.
TEST(QuickAccessSettings, LoadAppliesWithoutWritingBack) {
    QuickAccessFixture f({{"floatingScreenshot.enabled", true},
                          {"floatingScreenshot.position", "middle"},
                          {"quickAccess.animationStyle", "fade"},
                          {"floatingScreenshot.autoDismissDelay", "10"},
                          {"floatingScreenshot.overlayScale", 1.5}});
    const QVariantMap stored = f.defaults.storedValues();
    // A second manager is built on the same defaults, so any write made while loading shows up as
    // a difference from the snapshot.
    f.makeManager();
    EXPECT_EQ(f.defaults.storedValues(), stored);
    EXPECT_EQ(f.manager->position(), QuickAccessPosition::bottomRight);
    EXPECT_EQ(f.manager->animationStyle(), QuickAccessAnimationStyle::slide);
    EXPECT_EQ(f.manager->autoDismissDelay(), 10.0);
    // The scale applies to the cards but not to gaps or margins. Width is 180 * 1.5 + 2 * 12 =
    // 294, and height is 5 * 168 + 4 * 8 + 2 * 12 = 896.
    EXPECT_EQ(f.manager->calculateMaxPanelSize(), QSizeF(294, 896));
    // Unlike loading, an explicit change is stored and passed on to the panel.
    f.manager->setPosition(QuickAccessPosition::topLeft);
    EXPECT_EQ(f.panel->position, QuickAccessPosition::topLeft);
    EXPECT_EQ(f.defaults.string("floatingScreenshot.position"), "topLeft");
}

// A missing shortcut and a cleared one are different states: without a stored value the default
// applies, while the stored text `null` means that the user has no shortcut.
TEST(QuickAccessSettings, OpenEditorShortcutNullAndEmpty) {
    const struct {
        QVariant stored;
        std::optional<ShortcutConfig> loaded;
    } cases[] = {{QVariant(), QuickAccessManager::defaultOpenEditorShortcut},
                 {QByteArray("null"), std::nullopt},
                 {QByteArray(""), QuickAccessManager::defaultOpenEditorShortcut},
                 {QByteArray("{\"keyCode\":3,\"modifiers\":256}"), ShortcutConfig{3, 256}}};
    for (const auto& c : cases) {
        QuickAccessFixture f(
            {{"floatingScreenshot.enabled", true}, {"quickAccess.openEditorShortcut", c.stored}});
        EXPECT_EQ(f.manager->openEditorShortcut(), c.loaded) << c.stored.toByteArray().toStdString();
    }
    QuickAccessFixture f(
        {{"floatingScreenshot.enabled", true}, {"quickAccess.openEditorShortcutEnabled", true}});
    // The shortcut is switched on, but with no card shown it must not be taken from other
    // programs.
    EXPECT_FALSE(f.manager->isEditHotKeyRegistered()); // bound to the panel
    f.add("a.png");
    ASSERT_TRUE(f.editorKeys.registered.count(QuickAccessManager::editHotKeyID));
    f.editorKeys.press(QuickAccessManager::editHotKeyID);
    // The press is handled through the event loop, so the call to the editor has to be awaited.
    EXPECT_TRUE(waitUntil([&] { return f.collaborators.calls.contains("annotate a.png"); }));
    f.manager->setOpenEditorShortcut(std::nullopt);
    EXPECT_FALSE(f.editorKeys.registered.count(QuickAccessManager::editHotKeyID));
    // Clearing stores `null` and does not remove the key. With the key gone, the next load would
    // bring the default shortcut back.
    EXPECT_EQ(f.defaults.data("quickAccess.openEditorShortcut"), QByteArray("null"));
}

// Hover shortcuts are grabbed when a card is hovered and given back after a short grace once the
// pointer leaves. A press is reported as a signal that names the card and the action, and the
// manager does not carry the action out here.
TEST(QuickAccessHoverShortcuts, ArmWhileHoveredAndReportToTheCard) {
    QuickAccessFixture f;
    // The conflict has to exist before the hover, as that is when the grabs are made. One refused
    // key must not cost the other six.
    f.hoverKeys.heldElsewhere.push_back(ShortcutConfig{14, ModifierBits::command}); // edit
    const QuickAccessItem a = f.add("a.png");
    QSignalSpy triggers(f.manager.get(), &QuickAccessCardHost::cardShortcutTrigger);
    f.manager->setHoveredItem(a.id, true);
    auto& registry = f.manager->hoverShortcutRegistry();
    EXPECT_EQ(registry.grabbedActions().size(), 6u);
    EXPECT_FALSE(registry.grabbedActions().contains(K::edit));
    EXPECT_EQ(f.logger.entries("Quick access hover shortcut not grabbed").size(), 1u);

    // The hot key id is the base plus an offset for the action, and offset 0 is copy.
    f.hoverKeys.press(QuickAccessHoverShortcutRegistry::hotkeyIdBase + 0); // copy
    ASSERT_TRUE(waitUntil([&] { return triggers.count() == 1; }));
    EXPECT_EQ(triggers.at(0).at(0).value<QuickAccessCardShortcutTrigger>(),
              (QuickAccessCardShortcutTrigger{a.id, K::copy}));

    // Leaving and coming back within the grace keeps the grabs; leaving for longer gives them back.
    const int registrations = f.hoverKeys.registerCalls;
    f.manager->setHoveredItem(a.id, false);
    f.manager->setHoveredItem(a.id, true);
    EXPECT_EQ(f.hoverKeys.registerCalls, registrations);
    f.manager->setHoveredItem(a.id, false);
    // The key is still registered during the grace, so the press does arrive. With no hovered card
    // it must not become a trigger.
    f.hoverKeys.press(QuickAccessHoverShortcutRegistry::hotkeyIdBase + 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggers.count(), 1); // disarming: passes, not reported
    // The grace ends on the event loop and not on `f.clock`, so the test waits for it. An empty
    // set means that every grab was returned.
    EXPECT_TRUE(waitUntil([&] { return f.hoverKeys.registered.empty(); }, 2000));

    // A disabled action is not sent.
    f.actions->setEnabled(K::copy, false);
    // Hovering again grabs afresh after the full release, this time with copy disabled, so the
    // count has to stay at the one trigger from before.
    f.manager->setHoveredItem(a.id, true);
    f.hoverKeys.press(QuickAccessHoverShortcutRegistry::hotkeyIdBase + 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggers.count(), 1);
}

// Copying puts the link on the clipboard if the card has a cloud URL, otherwise the image. Either
// way the card goes but the file stays, since the clipboard may still refer to it.
TEST(QuickAccessCardActions, CopyDismissesAndKeepsTheFile) {
    QuickAccessFixture f;
    const QuickAccessItem a = f.add("a.png");
    const QuickAccessItem b = f.add("b.png");
    f.manager->setCloudURL(b.id, QUrl("https://example.com/b.png"), "b-key");
    f.manager->copyToClipboard(b.id);
    f.manager->copyToClipboard(a.id);
    EXPECT_EQ(f.clipboard.calls, QStringList({"text https://example.com/b.png", "image a.png"}));
    EXPECT_TRUE(f.manager->items().isEmpty());
    // Any deletion queued by the copy gets its chance to run before the file is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(a.url.toLocalFile()));
    // The card is already gone, so its old id finds nothing and the copy ends with a log entry.
    f.manager->copyToClipboard(a.id);
    EXPECT_TRUE(f.logger.contains("Quick access clipboard copy missed item"));
}

// Saving moves the temporary file into the export folder, so the history row has to follow to the
// new path, and the card is removed only once the move has succeeded.
TEST(QuickAccessCardActions, SaveTakesTheNextFreeNameAndAFailureKeepsTheCard) {
    QuickAccessFixture f;
    const QuickAccessItem a = f.add("shot.png");
    f.capture("shot.png", Qt::blue, f.dir.filePath("export")); // the name is taken there
    // The row starts with the temporary path, so finding the new path in the history afterwards
    // shows that the save updated it.
    f.history.paths << QDir::cleanPath(a.url.toLocalFile());
    f.manager->saveItem(a.id);
    const QString expected = QDir(f.dir.filePath("export")).filePath("shot 2.png");
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(a.url.toLocalFile()));
    EXPECT_TRUE(f.manager->items().isEmpty());
    EXPECT_EQ(f.fileManager.revealed, QStringList({expected}));
    EXPECT_TRUE(f.history.paths.contains(expected));

    // A saved file is no temporary capture: the save fails, and the card stays with its file.
    const QUrl saved = f.capture("kept.png", Qt::green, f.dir.filePath("export"));
    const auto card = QCoro::waitFor(f.manager->addScreenshot(saved));
    f.manager->saveItem(card->id);
    EXPECT_TRUE(f.manager->item(card->id));
    EXPECT_EQ(f.toasts, QStringList{"Could not save kept.png"});
    EXPECT_TRUE(f.logger.contains("Quick access manual save failed"));
}

// Deleting treats the two kinds of file differently: a saved file can be recovered from the Trash,
// while a temporary one is removed for good together with its history row.
TEST(QuickAccessCardActions, DeleteTrashesSavedFilesAndDropsTemporaryOnes) {
    QuickAccessFixture f;
    const QUrl saved = f.capture("saved.png", Qt::green, f.dir.filePath("export"));
    const auto card = QCoro::waitFor(f.manager->addScreenshot(saved));
    const QuickAccessItem temp = f.add("temp.png");
    f.history.paths << QDir::cleanPath(temp.url.toLocalFile());
    f.manager->deleteItem(temp.id);
    f.manager->deleteItem(card->id);
    EXPECT_TRUE(waitUntil([&] { return f.fileManager.trashed.size() == 1; }));
    // The list holds only the saved file, which shows that the temporary one did not pass through
    // the Trash.
    EXPECT_EQ(f.fileManager.trashed, QStringList({saved.toLocalFile()}));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(temp.url.toLocalFile()); }));
    EXPECT_TRUE(f.history.removed.contains(QDir::cleanPath(temp.url.toLocalFile())));
}

// A saved movie deleted from its card takes its recording metadata along as soon as it is in the
// Trash; a screenshot has none to remove, and a movie the Trash refuses keeps its metadata.
TEST(QuickAccessCardActions, DeletingASavedMovieRemovesItsMetadata) {
    // `hasMetadata` answers true for every file. If nothing is removed, that follows from the
    // manager's own rule and not from the store having nothing. The object is declared before the
    // fixture and so outlives the manager that keeps a pointer to it.
    struct Metadata : RecordingMetadataStoring {
        QList<QUrl> removed;
        bool hasMetadata(const QUrl&) override { return true; }
        std::expected<void, QString> move(const QUrl&, const QUrl&) override { return {}; }
        std::expected<void, QString> remove(const QUrl& recording) override {
            removed << recording;
            return {};
        }
    } metadata;
    QuickAccessFixture f;
    f.manager->setRecordingMetadata(&metadata);
    // The card is made from a history row because the row's capture type makes it a video. The
    // file's content is no movie at all.
    const auto movieCard = [&](const QString& name) {
        const QString path = QDir(f.dir.filePath("export")).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeTestFile(path, "not really a movie");
        CaptureHistoryRecord record;
        record.id = QUuid::createUuid();
        record.filePath = path;
        record.fileName = name;
        record.captureType = CaptureHistoryType::video;
        return QCoro::waitFor(f.manager->restoreHistoryItem(record));
    };
    const auto movie = movieCard("movie.mp4");
    ASSERT_TRUE(movie && movie->isVideo());
    f.manager->deleteItem(movie->id);
    ASSERT_TRUE(waitUntil([&] { return metadata.removed.size() == 1; }));
    EXPECT_EQ(metadata.removed.first(), movie->url);
    EXPECT_FALSE(QFileInfo::exists(movie->url.toLocalFile()));

    const auto shot =
        QCoro::waitFor(f.manager->addScreenshot(f.capture("shot.png", Qt::green, f.dir.filePath("export"))));
    // The screenshot is saved in the export folder too, so it takes the same way to the Trash and
    // differs from the movie only in kind.
    f.manager->deleteItem(shot->id);
    const auto refused = movieCard("refused.mp4");
    ASSERT_TRUE(refused);
    f.manager->deleteItem(refused->id);
    QFile::remove(refused->url.toLocalFile()); // gone before the Trash takes it: the Trash refuses
    // The list counts attempts, the refused one included: movie, screenshot, refused movie.
    ASSERT_TRUE(waitUntil([&] { return f.fileManager.trashed.size() == 3; }));
    // One more pass lets a late metadata removal show up before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(metadata.removed.size(), 1);
}

// The sidecar of the editable drawing follows its capture: a temporary capture saved into the
// export folder takes it along, and deleting the card removes it.
TEST(QuickAccessCardActions, SaveMovesTheSidecarAndDeleteRemovesIt) {
    QuickAccessFixture f;
    AnnotationSessionStore store(f.dir.filePath("sidecars"),
                                 {[] { return true; }, [](const QString&) { return true; }});
    QuickAccessSessionSidecars sidecars(store, f.collaborators);
    // The override must be set before `makeManager`, since the manager receives its collaborators
    // when it is built. The wrapper adds sidecar handling in front of the fixture's own
    // collaborators.
    f.collaboratorsOverride = &sidecars;
    f.makeManager();
    const QuickAccessItem a = f.add("shot.png");
    AnnotationSessionData session;
    // The capture's bytes serve as recognisable content, so the load after the move can be checked
    // for the same data and not just for a sidecar being there.
    session.originalImageData = readTestFile(a.url.toLocalFile());
    ASSERT_TRUE(store.persist(session, a.url));

    f.manager->saveItem(a.id);
    const QUrl saved = QUrl::fromLocalFile(QDir(f.dir.filePath("export")).filePath("shot.png"));
    ASSERT_TRUE(QFileInfo::exists(saved.toLocalFile()));
    // The store finds sidecars by the capture's URL, so after the move the old URL must find
    // nothing and the new one everything.
    EXPECT_FALSE(store.load(a.url));
    ASSERT_TRUE(store.load(saved));
    EXPECT_EQ(store.load(saved)->originalImageData, session.originalImageData);

    const auto card = QCoro::waitFor(f.manager->addScreenshot(saved));
    ASSERT_TRUE(card);
    f.manager->deleteItem(card->id);
    // The directory is checked with no wait in between, so the sidecar has to be removed within
    // `deleteItem` itself.
    EXPECT_FALSE(QDir(store.sessionDirectory(AnnotationSessionStore::pathHash(saved))).exists());
}

// The panel is always sized for five cards, and fewer cards gather at the bottom. Three of them
// take 3 * 112 + 2 * 8 = 352 points, which puts the top card at 616 - 12 - 352 = 252.
TEST(QuickAccessStackView, ThreeCardsRestOnTheBottomEdge) {
    QuickAccessFixture f;
    f.add("1.png", QColor(220, 60, 60));
    f.add("2.png", QColor(60, 160, 80));
    f.add("3.png", QColor(50, 110, 220));
    auto* stack = qobject_cast<QuickAccessStackView*>(f.panel->content.get());
    ASSERT_TRUE(stack);
    const QSizeF size = f.manager->calculateMaxPanelSize();
    EXPECT_EQ(size, QSizeF(204, 616));
    stack->resize(size.toSize());
    // A known background colour lets the pixel check at the end tell empty column from card.
    stack->setAutoFillBackground(true);
    QPalette palette = stack->palette();
    palette.setColor(QPalette::Window, QColor(40, 40, 42));
    stack->setPalette(palette);
    stack->show();
    QCoreApplication::processEvents();
    const QImage image = ViewRendering::grab(*stack);
    // With the variable set, the picture is also saved for viewing. The checks do not depend on
    // it.
    if (const QByteArray out = qgetenv("ZR_RENDER_DIR"); !out.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(out)).filePath("quick-access-stack.png"));

    const auto cards = stack->cards();
    ASSERT_EQ(cards.size(), 3);
    // Newest on top; the oldest 12 points above the bottom edge; 8 between cards; centred.
    EXPECT_EQ(cards[0]->item().url.fileName(), "3.png");
    // `QRect::bottom()` is the last row inside the rectangle, so 1 is added to get the edge.
    EXPECT_EQ(cards[2]->geometry().bottom() + 1, 616 - 12);
    EXPECT_EQ(cards[1]->geometry().top() - cards[2]->geometry().top(), -(112 + 8));
    EXPECT_EQ(cards[0]->geometry(), QRect(12, 616 - 12 - 3 * 112 - 2 * 8, 180, 112));
    // The captures are filled with one colour each, so the centre pixel tells which picture a card
    // shows.
    auto colourAt = [&](const QuickAccessCardView* card) {
        return QColor(image.pixel(card->geometry().center()));
    };
    EXPECT_EQ(colourAt(cards[0]), QColor(50, 110, 220));
    EXPECT_EQ(colourAt(cards[2]), QColor(220, 60, 60));
    EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(40, 40, 42)); // nothing above the cards
}

namespace {

// The columns of `image` holding anything more opaque than `alpha`, as one span.
int paintedWidth(const QImage& image, int alpha = 8) {
    // The start values are crossed on purpose: if no pixel passes, `right` stays below `left` and
    // the width is 0. Columns 12 to 191 give 191 - 12 + 1 = 180.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

// Only the children are drawn, onto a transparent image. A painted window background would make
// every column opaque, and `paintedWidth` would measure the view instead of the card.
QImage picture(QuickAccessCardTransitionView* view) {
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The stack of `f`'s panel with one card, shown at its full size: the next card joins it moving.
QuickAccessStackView* shownStackOfOneCard(QuickAccessFixture& f) {
    f.add("1.png", QColor(220, 60, 60));
    auto* stack = qobject_cast<QuickAccessStackView*>(f.panel->content.get());
    if (!stack)
        return nullptr;
    // The size is set before showing, and the loop is run so that the stack really is on show.
    // Cards added earlier would appear without a transition.
    stack->resize(f.manager->calculateMaxPanelSize().toSize());
    stack->show();
    QCoreApplication::processEvents();
    return stack;
}

} // namespace

// A card that joins a shown column grows from 0.9 of its size as it fades in under the scale
// style, and leaves shrinking toward 0.8 while the column closes up; under reduce motion it only fades.
TEST(QuickAccessStackView, CardsEnterAndLeaveWithTheirStylesTransition) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "scale style");
        QuickAccessFixture f;
        // Reduce motion is set before any card is added, so that each transition is chosen under
        // it.
        f.reduceMotion = reduceMotion;
        f.manager->setAnimationStyle(QuickAccessAnimationStyle::scale);
        QuickAccessStackView* stack = shownStackOfOneCard(f);
        ASSERT_TRUE(stack);
        EXPECT_TRUE(stack->transitionViews().isEmpty()) << "the first card comes with the panel";

        f.add("2.png", QColor(60, 160, 80));
        ASSERT_EQ(stack->transitionViews().size(), 1);
        QuickAccessCardTransitionView* entering = stack->transitionViews().first();
        // The test moves the transition's time itself. After 0.02 of 0.25 s the eased progress is
        // 1 - 0.92^3 = 0.221, so the scale is about 0.922 and the card about 166 points wide.
        stack->advanceTransitions(0.02);
        const double startScale = reduceMotion ? 1.0 : 0.9 + 0.1 * QuickAccessAnimations::easeOut(0.02, 0.25);
        EXPECT_NEAR(entering->appearance().scale, startScale, 1e-9);
        EXPECT_LT(entering->appearance().opacity, 0.5);
        EXPECT_EQ(entering->appearance().offset, 0);
        EXPECT_NEAR(paintedWidth(picture(entering)), 180 * startScale, 2);
        // Together with the first step that is 0.27 s, past the end of the entry, so the moving
        // picture gives way to the real card.
        stack->advanceTransitions(0.25);
        EXPECT_TRUE(stack->transitionViews().isEmpty());
        ASSERT_EQ(stack->cards().size(), 2);
        EXPECT_TRUE(stack->cards()[0]->isVisible());

        // Items run from newest to oldest, so the last is the bottom card. Removing it leaves a
        // gap that the other card has to move down into.
        f.manager->removeItem(f.manager->items().last().id);
        ASSERT_EQ(stack->transitionViews().size(), 1);
        QuickAccessCardTransitionView* leaving = stack->transitionViews().first();
        stack->advanceTransitions(0.15);
        EXPECT_NEAR(leaving->appearance().scale, reduceMotion ? 1.0 : 0.8, 0.05);
        EXPECT_LT(leaving->appearance().opacity, 0.2);
        // The leaving card is nearly transparent by now, so every pixel that is not fully clear
        // counts. The default threshold could cut off its faint edges.
        EXPECT_NEAR(paintedWidth(picture(leaving), 0), reduceMotion ? 180 : 180 * leaving->appearance().scale,
                    2);
        // The long step also covers the movement of the remaining card, whose final place is
        // checked below.
        stack->advanceTransitions(2);
        EXPECT_TRUE(stack->transitionViews().isEmpty());
        ASSERT_EQ(stack->cards().size(), 1);
        // The column rests on the bottom edge again.
        EXPECT_EQ(stack->cards()[0]->geometry().bottom() + 1, stack->height() - 12);
    }
}

// A history row comes back as a card: the card already in the stack is reused, a GIF row becomes a
// video card, and a row whose file is gone gives nothing.
TEST(QuickAccessLifecycle, RestoreHistoryItem) {
    QuickAccessFixture f;
    const QuickAccessItem shown = f.add("shown.png");
    CaptureHistoryRecord row;
    row.filePath = shown.url.toLocalFile();
    row.fileName = shown.url.fileName();
    // The row has only a path and a name set, and that is enough to find the card already showing
    // the file.
    const auto reused = QCoro::waitFor(f.manager->restoreHistoryItem(row));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->id, shown.id);
    EXPECT_EQ(f.manager->items().size(), 1);

    // Qt writes no GIF: a PNG under the name serves, the reader goes by the content.
    const QUrl png = f.capture("loop.png");
    const QUrl gif = QUrl::fromLocalFile(QFileInfo(png.toLocalFile()).dir().filePath("loop.gif"));
    ASSERT_TRUE(QFile::rename(png.toLocalFile(), gif.toLocalFile()));
    row.filePath = gif.toLocalFile();
    row.fileName = gif.fileName();
    row.captureType = CaptureHistoryType::gif;
    // The file is a still picture, so a duration of 2.5 on the card can only come from the row.
    row.duration = 2.5;
    const auto restored = QCoro::waitFor(f.manager->restoreHistoryItem(row));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isVideo());
    EXPECT_EQ(restored->duration, 2.5);
    EXPECT_EQ(f.manager->items().first().id, restored->id);

    // The row is reused, so its type is set back as well. It is then an ordinary screenshot row
    // whose only fault is the missing file.
    row.filePath = f.dir.filePath("gone.png");
    row.fileName = "gone.png";
    row.captureType = CaptureHistoryType::screenshot;
    EXPECT_FALSE(QCoro::waitFor(f.manager->restoreHistoryItem(row)));
    EXPECT_TRUE(f.logger.contains("History restore skipped; file missing"));
    EXPECT_EQ(f.manager->items().size(), 2);
}

// A file pinned straight from its URL gets a pin window of its own and no card; a missing one
// nothing. A refreshed thumbnail is read again from the file.
TEST(QuickAccessLifecycle, PinScreenshotFromAURLAndRefreshTheThumbnail) {
    // Given a URL instead of a card id, `pinScreenshot` reads the file itself, so it is awaited
    // and returns the pinned item, or nothing.
    QuickAccessFixture f;
    const QUrl file = f.capture("direct.png", Qt::blue);
    const auto pinned = QCoro::waitFor(f.manager->pinScreenshot(file));
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(f.manager->items().isEmpty());
    EXPECT_EQ(f.collaborators.calls, QStringList{"showPin"});
    EXPECT_EQ(pinned->thumbnail.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(QCoro::waitFor(f.manager->pinScreenshot(QUrl::fromLocalFile(f.dir.filePath("none.png")))));
    EXPECT_TRUE(f.logger.contains("Quick access direct pin skipped; file missing"));

    const QuickAccessItem card = f.add("card.png", Qt::red);
    const QUuid version = f.manager->items().first().thumbnailVersion;
    // The file is overwritten under the same URL. A refresh that relied on the URL being unchanged
    // would keep the red picture.
    QImage green(400, 250, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(card.url.toLocalFile()));
    QCoro::waitFor(f.manager->refreshItemThumbnail(card.id));
    EXPECT_EQ(f.manager->items().first().thumbnail.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_NE(f.manager->items().first().thumbnailVersion, version);
}
