#include "ShortcutsPaneFixture.h"

#include "Services/History/HistorySettings.h"
#include "support/EnglishTexts.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QTest>

ZR_TESTS_IN_ENGLISH();

using namespace ModifierBits;
using K = GlobalShortcutKind;
using A = AnnotateActionShortcutKind;
using T = AnnotationToolType;
using C = QuickAccessActionKind;
using O = CaptureOverlayShortcutKind;

namespace {

ShortcutValidationIssue err(const QString& m) {
    return {ShortcutValidationSeverity::error, m};
}
ShortcutValidationIssue warn(const QString& m) {
    return {ShortcutValidationSeverity::warning, m};
}

class PaneModel : public ShortcutsPaneFixture {};

} // namespace

// Part A of the change handling: each rule, the first that applies decides; a refusal stores nothing.
TEST_F(PaneModel, GlobalChangeChecksOtherBindingsThenTheDesktop) {
    globals->setShortcut(K::fullscreen, ShortcutConfig{20, command | shift});
    auto model = makeModel();
    const ShortcutConfig superShift3{20, command | shift};

    // Another kind holds it.
    EXPECT_FALSE(model->handleGlobalShortcutChange(superShift3, K::area));
    EXPECT_EQ(model->issue(K::area), err("Already used by Capture Fullscreen."));
    EXPECT_EQ(globals->shortcut(K::area), ShortcutConfig::defaultArea);
    EXPECT_EQ(model->shortcut(K::area), ShortcutConfig::defaultArea);

    // The same keys held by a switched-off kind are free.
    model->setEnabled(K::fullscreen, false);
    EXPECT_TRUE(model->handleGlobalShortcutChange(superShift3, K::area));
    EXPECT_EQ(model->issue(K::area), std::nullopt);
    EXPECT_EQ(globals->shortcut(K::area), superShift3);
    // Switching the first back on is refused and it stays off.
    model->setEnabled(K::fullscreen, true);
    EXPECT_FALSE(model->isEnabled(K::fullscreen));
    EXPECT_FALSE(globals->isShortcutEnabled(K::fullscreen));
    EXPECT_EQ(model->issue(K::fullscreen), err("Already used by Rovozizoro."));
    // Switching it off again removes the issue.
    model->setEnabled(K::fullscreen, false);
    EXPECT_EQ(model->issue(K::fullscreen), std::nullopt);

    // An editor action: Ctrl+Shift+C in the editor is what Control+Shift+C is system-wide.
    annotate.setCopyAndCloseShortcut(ShortcutConfig{8, command | shift});
    EXPECT_FALSE(model->handleGlobalShortcutChange(ShortcutConfig{8, control | shift}, K::ocr));
    EXPECT_EQ(model->issue(K::ocr), err("Already used by Copy & Close in Annotate Editor."));
    annotate.setActionShortcutEnabled(false, A::copyAndClose);
    EXPECT_TRUE(model->handleGlobalShortcutChange(ShortcutConfig{8, control | shift}, K::ocr));

    // An in-overlay key with modifiers is a hot key too.
    CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(
        defaults, CaptureOverlayShortcut{0, command | option});
    EXPECT_FALSE(model->handleGlobalShortcutChange(ShortcutConfig{0, command | option}, K::videoEditor));
    EXPECT_EQ(model->issue(K::videoEditor), err("Already used by Application Capture."));

    // Clearing is always taken.
    EXPECT_TRUE(model->handleGlobalShortcutChange(std::nullopt, K::videoEditor));
    EXPECT_EQ(model->issue(K::videoEditor), std::nullopt);
    EXPECT_EQ(globals->shortcut(K::videoEditor), std::nullopt);
    EXPECT_EQ(model->shortcut(K::videoEditor), std::nullopt);
}

TEST_F(PaneModel, DesktopOverlapWarnsOnlyTheCaptureKindsAndUpdatesTheStatus) {
    desktopTakesSuperShift3();
    globals->setShortcut(K::fullscreen, std::nullopt);
    auto model = makeModel();
    EXPECT_FALSE(model->hasSystemConflict());
    const ShortcutConfig superShift3{20, command | shift};

    EXPECT_TRUE(model->handleGlobalShortcutChange(superShift3, K::fullscreen));
    EXPECT_EQ(model->issue(K::fullscreen), warn("Matches Take a screenshot. The desktop may win."));
    EXPECT_EQ(globals->shortcut(K::fullscreen), superShift3);
    EXPECT_TRUE(model->hasSystemConflict());
    // Switching the kind off clears both.
    model->setEnabled(K::fullscreen, false);
    EXPECT_FALSE(model->hasSystemConflict());

    // Other kinds are not compared with the desktop's screenshot shortcuts.
    EXPECT_TRUE(model->handleGlobalShortcutChange(superShift3, K::videoEditor));
    EXPECT_EQ(model->issue(K::videoEditor), std::nullopt);
}

TEST_F(PaneModel, KeysAnotherClientHoldsAreReportedAsNotRegistered) {
    hotkeys.heldElsewhere = {ShortcutConfig{28, command | shift}};
    auto model = makeModel();
    EXPECT_TRUE(model->handleGlobalShortcutChange(ShortcutConfig{28, command | shift}, K::activeWindow));
    EXPECT_EQ(model->issue(K::activeWindow), warn("Shortcut Taken by Another Application"));
    // The same at the pane's next opening.
    EXPECT_EQ(makeModel()->issue(K::activeWindow), warn("Shortcut Taken by Another Application"));
    EXPECT_TRUE(model->handleGlobalShortcutChange(ShortcutConfig{29, command | shift}, K::activeWindow));
    EXPECT_EQ(model->issue(K::activeWindow), std::nullopt);
}

TEST_F(PaneModel, AKeyWithoutModifiersFromOlderSettingsIsShownUnbound) {
    globals->setShortcut(K::annotate, ShortcutConfig{0, 0});
    auto model = makeModel();
    EXPECT_EQ(model->shortcut(K::annotate), std::nullopt);
    EXPECT_EQ(model->issue(K::annotate),
              warn("A key alone is never registered. Add Ctrl, Alt, Shift or Super."));
    // The Tools reset stores it cleared rather than as a bare A that never fires.
    model->resetToolsSection();
    EXPECT_EQ(globals->shortcut(K::annotate), std::nullopt);
    EXPECT_EQ(model->issue(K::annotate), std::nullopt);
    EXPECT_EQ(ShortcutsPaneModel::defaultShortcut(K::annotate), std::nullopt);
}

// Part B: single keys pass, combinations are hot keys and meet every other one.
TEST_F(PaneModel, OverlayKeyChange) {
    auto model = makeModel();
    const CaptureOverlayShortcut singleA{0, 0};
    EXPECT_TRUE(model->handleCaptureOverlayShortcutChange(singleA, O::applicationCapture));
    EXPECT_TRUE(model->handleCaptureOverlayShortcutChange(singleA, O::applicationRecording));

    // The area hot key's own keys.
    EXPECT_FALSE(model->handleCaptureOverlayShortcutChange(CaptureOverlayShortcut{0, command | shift},
                                                           O::applicationCapture));
    EXPECT_EQ(model->issue(O::applicationCapture), err("Already used by Rovozizoro."));

    const CaptureOverlayShortcut superAltW{13, command | option};
    EXPECT_TRUE(model->handleCaptureOverlayShortcutChange(superAltW, O::applicationRecording));
    EXPECT_EQ(model->issue(O::applicationCapture),
              err("Already used by Rovozizoro.")); // other rows keep theirs
    EXPECT_EQ(CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(defaults), superAltW);
    EXPECT_FALSE(model->handleCaptureOverlayShortcutChange(superAltW, O::applicationCapture));
    EXPECT_EQ(model->issue(O::applicationCapture), err("Already used by Application Recording."));
    // The combination is registered as a hot key of its own.
    EXPECT_TRUE(std::any_of(hotkeys.registered.begin(), hotkeys.registered.end(), [&](const auto& r) {
        return r.second == ShortcutConfig{13, command | option};
    }));

    // Removing it stores the explicit empty marker: no fallback to the default.
    EXPECT_TRUE(model->handleCaptureOverlayShortcutChange(std::nullopt, O::applicationRecording));
    EXPECT_EQ(defaults.data(CaptureOverlayShortcutSettings::recordingApplicationCaptureKey),
              QByteArray("null"));
    EXPECT_EQ(CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(defaults), std::nullopt);
}

// Part C: other actions first (plain form), then the enabled global hot keys.
TEST_F(PaneModel, EditorActionChange) {
    auto model = makeModel();
    EXPECT_FALSE(
        model->handleAnnotateActionShortcutChange(AnnotateShortcutManager::defaultTogglePin, A::cloudUpload));
    EXPECT_EQ(model->issue(A::cloudUpload), err("Already used by Toggle Pin."));
    EXPECT_EQ(annotate.shortcut(A::cloudUpload), AnnotateShortcutManager::defaultCloudUpload);

    // Super+Shift+A is the area hot key; in the editor's terms that is Control+Shift+A.
    EXPECT_FALSE(
        model->handleAnnotateActionShortcutChange(ShortcutConfig{0, control | shift}, A::cloudUpload));
    EXPECT_EQ(model->issue(A::cloudUpload), err("Already used by Rovozizoro."));

    EXPECT_TRUE(model->handleAnnotateActionShortcutChange(std::nullopt, A::cloudUpload));
    EXPECT_EQ(model->issue(A::cloudUpload), std::nullopt);
    EXPECT_EQ(defaults.data(AnnotateShortcutManager::actionKey(A::cloudUpload)), QByteArray("null"));

    // Switching an action on whose keys another action took meanwhile is refused.
    model->setEnabled(A::togglePin, false);
    EXPECT_TRUE(
        model->handleAnnotateActionShortcutChange(AnnotateShortcutManager::defaultTogglePin, A::cloudUpload));
    model->setEnabled(A::togglePin, true);
    EXPECT_FALSE(model->isEnabled(A::togglePin));
    EXPECT_FALSE(annotate.isActionShortcutEnabled(A::togglePin));
    EXPECT_EQ(model->issue(A::togglePin), err("Already used by Cloud Upload."));
}

// Parts D and E, and the stable name when several tools hold a key.
TEST_F(PaneModel, ToolKeyChangeAndClash) {
    auto model = makeModel();
    EXPECT_FALSE(model->handleAnnotateToolShortcutChange(QChar('r'), T::oval));
    EXPECT_EQ(model->toolIssue(T::oval), err("Already used by Rectangle."));
    model->setToolEnabled(T::rectangle, false);
    EXPECT_TRUE(model->handleAnnotateToolShortcutChange(QChar('r'), T::oval));
    EXPECT_EQ(annotate.shortcut(T::oval), QChar('r'));
    EXPECT_EQ(model->conflictForTool(T::oval), std::nullopt); // the rectangle's key is off
    // Back on: refused, stays off.
    model->setToolEnabled(T::rectangle, true);
    EXPECT_FALSE(annotate.isShortcutEnabled(T::rectangle));
    EXPECT_EQ(model->toolIssue(T::rectangle), err("Already used by Oval."));

    // Three tools hold one key: the refusal names the first of the settings list every time.
    annotate.setShortcut(QChar('x'), T::selection);
    annotate.setShortcut(QChar('x'), T::crop);
    EXPECT_FALSE(model->handleAnnotateToolShortcutChange(QChar('x'), T::line));
    EXPECT_EQ(model->toolIssue(T::line), err("Already used by Crop."));
    EXPECT_EQ(model->conflictForTool(T::selection), T::crop);

    EXPECT_TRUE(model->handleAnnotateToolShortcutChange(std::nullopt, T::line));
    EXPECT_EQ(annotate.shortcut(T::line), std::nullopt);
    EXPECT_EQ(defaults.string("annotate.shortcut.line"), QString());
}

// The edit-latest-capture and history toggle keys are system-wide: no duplicate of a hot key.
TEST_F(PaneModel, SystemWideKeysOfOtherOwnersRefuseTakenKeys) {
    auto model = makeModel();
    EXPECT_FALSE(model->handleOpenEditorShortcutChange(ShortcutConfig::defaultArea));
    EXPECT_EQ(model->openEditorIssue(), err("Already used by Rovozizoro."));
    EXPECT_EQ(openEditor, (ShortcutConfig{36, command}));
    EXPECT_FALSE(model->handleHistoryToggleModeShortcutChange(ShortcutConfig::defaultArea));
    EXPECT_EQ(history.toggleModeShortcut(), HistoryToggleModeShortcutStore::defaultToggleModeShortcut);

    // The history key while it is on blocks the editor key, and the other way round once that is on.
    EXPECT_FALSE(
        model->handleOpenEditorShortcutChange(HistoryToggleModeShortcutStore::defaultToggleModeShortcut));
    EXPECT_EQ(model->openEditorIssue(), err("Already used by Toggle Mode Shortcut."));
    const ShortcutConfig superShiftJ{38, command | shift};
    EXPECT_TRUE(model->handleOpenEditorShortcutChange(superShiftJ));
    EXPECT_EQ(openEditor, superShiftJ);
    EXPECT_EQ(model->openEditorIssue(), std::nullopt);
    model->setOpenEditorShortcutEnabled(true);
    EXPECT_FALSE(model->handleHistoryToggleModeShortcutChange(superShiftJ));
    EXPECT_EQ(model->historyToggleModeIssue(), err("Already used by Edit latest capture."));

    // A global kind may not take them either.
    EXPECT_FALSE(model->handleGlobalShortcutChange(superShiftJ, K::cloudUploads));
    EXPECT_EQ(model->issue(K::cloudUploads), err("Already used by Edit latest capture."));

    EXPECT_TRUE(model->handleHistoryToggleModeShortcutChange(std::nullopt));
    EXPECT_EQ(history.toggleModeShortcut(), std::nullopt);
    EXPECT_FALSE(defaults.hasStoredValue(HistorySettings::toggleModeShortcutKey));
}

// Part G: each press re-checks once, late, and only into a live pane.
TEST_F(PaneModel, RefreshReadsTheDesktopAgainLate) {
    auto model = makeModel();
    const int before = desktop.reads;
    model->refreshSystemConflict();
    model->refreshSystemConflict();
    EXPECT_TRUE(model->isRefreshingConflict());
    EXPECT_EQ(desktop.reads, before);
    EXPECT_TRUE(waitUntil([&] { return !model->isRefreshingConflict(); }, 2000));
    EXPECT_EQ(desktop.reads, before + 2);

    model->openSystemScreenshotSettings();
    EXPECT_EQ(desktop.opens, 1);

    model->refreshSystemConflict();
    model.reset();
    QTest::qWait(80);
    EXPECT_EQ(desktop.reads, before + 2);
}

TEST_F(PaneModel, MasterSwitchAsksBeforeTurningEverythingOff) {
    auto model = makeModel();
    model->requestShortcutsEnabled(false);
    EXPECT_TRUE(model->isDisableConfirmationPending());
    EXPECT_TRUE(model->shortcutsEnabled());
    model->cancelDisable();
    EXPECT_TRUE(globals->isEnabled());
    EXPECT_FALSE(hotkeys.registered.empty());

    model->requestShortcutsEnabled(false);
    model->confirmDisable();
    EXPECT_FALSE(model->shortcutsEnabled());
    EXPECT_FALSE(globals->isEnabled());
    EXPECT_TRUE(hotkeys.registered.empty());
    EXPECT_EQ(defaults.optionalBool(KeyboardShortcutManager::enabledKey), false);

    const int reads = desktop.reads;
    model->requestShortcutsEnabled(true);
    EXPECT_TRUE(globals->isEnabled());
    EXPECT_GT(desktop.reads, reads);
}

// Part I to L and the section resets.
TEST_F(PaneModel, SectionResetsRestoreTheirDefaultsOnly) {
    // A first launch binds only the area and recording hot keys.
    auto model = makeModel();
    ASSERT_EQ(globals->shortcut(K::fullscreen), std::nullopt);
    model->handleGlobalShortcutChange(ShortcutConfig{4, command | option}, K::history);
    history.setToggleModeShortcutEnabled(false);
    model->setEnabled(K::smartElement, false);
    model->handleGlobalShortcutChange(ShortcutConfig{35, command | option}, K::pauseResumeRecording);

    model->resetCaptureSection();
    for (K kind : {K::fullscreen, K::area, K::repeatArea, K::areaAnnotate, K::activeWindow,
                   K::scrollingCapture, K::objectCutout, K::ocr, K::smartElement}) {
        EXPECT_EQ(globals->shortcut(kind), GlobalShortcutKinds::initialShortcut(kind))
            << toRaw(kind).toStdString();
        EXPECT_TRUE(globals->isShortcutEnabled(kind));
    }
    EXPECT_FALSE(defaults.hasStoredValue(CaptureOverlayShortcutSettings::applicationCaptureKey));

    model->resetRecordingSection();
    EXPECT_EQ(globals->shortcut(K::recording), ShortcutConfig::defaultRecording);
    for (K kind : {K::pauseResumeRecording, K::togglePenRecording, K::restartRecording, K::deleteRecording}) {
        EXPECT_EQ(globals->shortcut(kind), std::nullopt);
        EXPECT_TRUE(model->isEnabled(kind));
    }

    model->resetQuickAccessSection();
    EXPECT_EQ(openEditor, (ShortcutConfig{36, command}));
    EXPECT_FALSE(openEditorEnabled);

    annotate.setAutoRedactSensitiveDataShortcut(ShortcutConfig{15, command});
    model->setEnabled(A::autoRedactSensitiveData, false);
    model->resetAnnotateActionsSection();
    EXPECT_EQ(annotate.shortcut(A::autoRedactSensitiveData), std::nullopt);
    EXPECT_TRUE(annotate.isActionShortcutEnabled(A::autoRedactSensitiveData));
    EXPECT_EQ(annotate.shortcut(A::copyAndClose), AnnotateShortcutManager::defaultCopyAndClose);

    // "Reset to Defaults" leaves the History section as it was.
    model->resetToDefaults();
    EXPECT_EQ(globals->shortcut(K::history), (ShortcutConfig{4, command | option}));
    EXPECT_FALSE(history.isToggleModeShortcutEnabled());
    model->resetHistorySection();
    EXPECT_EQ(globals->shortcut(K::history), ShortcutConfig::defaultHistory);
    EXPECT_TRUE(history.isToggleModeShortcutEnabled());
}

TEST_F(PaneModel, ToolKeyResetAndContexts) {
    auto model = makeModel();
    annotate.setShortcut(QChar('q'), T::crop);
    annotate.setShortcutEnabled(false, T::blur);
    model->resetAnnotateToolKeysSection();
    for (T tool : AnnotateShortcutManager::configurableTools()) {
        EXPECT_EQ(annotate.shortcut(tool), defaultShortcut(tool));
        EXPECT_TRUE(annotate.isShortcutEnabled(tool));
    }
    const std::pair<T, AnnotationToolContext> contexts[] = {
        {T::crop, AnnotationToolContext::screenshotOnly},
        {T::selection, AnnotationToolContext::both},
        {T::filledRectangle, AnnotationToolContext::screenshotOnly},
        {T::highlighter, AnnotationToolContext::both},
        {T::watermark, AnnotationToolContext::screenshotOnly},
        {T::pencil, AnnotationToolContext::both},
    };
    for (const auto& [tool, context] : contexts)
        EXPECT_EQ(ShortcutsPaneModel::toolContext(tool), context) << toRaw(tool).toStdString();
}

// A reset stores its defaults even where they clash, and shows each clash on its row.
TEST_F(PaneModel, ResetShowsTheClashesItsDefaultsMake) {
    auto model = makeModel();
    // The editor's Control+Shift+3 is what Super+Shift+3, the full-screen default, is system-wide.
    model->handleAnnotateActionShortcutChange(ShortcutConfig{20, control | shift}, A::copyAndClose);
    model->handleAnnotateToolShortcutChange(QChar('y'), T::crop);
    annotate.setShortcut(QChar('y'), T::text);

    model->resetCaptureSection();
    EXPECT_EQ(globals->shortcut(K::fullscreen), ShortcutConfig::defaultFullscreen);
    EXPECT_EQ(model->issue(K::fullscreen), err("Already used by Copy & Close in Annotate Editor."));

    // Issues of other sections stay as they were.
    model->handleAnnotateToolShortcutChange(QChar('y'), T::line);
    ASSERT_TRUE(model->toolIssue(T::line));
    model->resetToolsSection();
    EXPECT_TRUE(model->toolIssue(T::line));
}

// The card checks in their order.
TEST_F(PaneModel, CardShortcutChecksInOrder) {
    auto model = makeModel();
    const struct {
        std::optional<ShortcutConfig> candidate;
        C action;
        bool accepted;
        std::optional<ShortcutValidationIssue> issue;
    } cases[] = {
        {std::nullopt, C::edit, true, std::nullopt},
        {ShortcutConfig{14, command | function}, C::edit, false,
         err("A function, arrow or navigation key alone cannot be a card shortcut.")},
        {ShortcutConfig{14, shift}, C::edit, false,
         err("Add Ctrl, Alt, or Super. Card shortcuts capture the key while you hover.")},
        {ShortcutConfig{8, command}, C::edit, false, err("Already used by Copy.")},
        // Super+Shift+A, the area hot key, is Control+Shift+A over a card.
        {ShortcutConfig{0, control | shift}, C::edit, true,
         warn("Overrides Rovozizoro while you hover a card.")},
        {ShortcutConfig{16, command | option}, C::edit, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto before = cards.shortcut(c.action);
        EXPECT_EQ(model->handleCardShortcutChange(c.candidate, c.action), c.accepted);
        EXPECT_EQ(model->cardIssue(c.action), c.issue);
        EXPECT_EQ(cards.shortcut(c.action), c.accepted ? c.candidate : before);
    }

    // Two switched-off actions may share keys; the second one's switch-on is then refused.
    model->setCardEnabled(C::copy, false);
    model->setCardEnabled(C::edit, false);
    model->handleCardShortcutChange(ShortcutConfig{8, command}, C::edit);
    model->setCardEnabled(C::copy, true);
    model->setCardEnabled(C::edit, true);
    EXPECT_FALSE(cards.isEnabled(C::edit));
    EXPECT_EQ(model->cardIssue(C::edit), err("Already used by Copy."));

    model->resetCardSection();
    EXPECT_EQ(cards.shortcuts(), QuickAccessActionShortcutStore::defaultShortcuts());
    EXPECT_TRUE(cards.isEnabled(C::edit));
    EXPECT_EQ(model->cardIssue(C::edit), std::nullopt);
}

// What the validation and the cheat sheet read comes from the owners' stores as they are now.
TEST_F(PaneModel, OwnersAnswerFromTheStores) {
    using namespace ShortcutOwner;
    annotate.setTogglePinShortcut(ShortcutConfig{35, command | option});
    annotate.setActionShortcutEnabled(false, A::cloudUpload);
    annotate.setShortcut(QChar('k'), T::blur);
    cards.setEnabled(false, C::dismiss);
    cardConfiguration.setEnabled(C::edit, false);
    history.setToggleModeShortcutEnabled(false);
    CaptureOverlayShortcutSettings::setRecordingApplicationCaptureShortcut(defaults, std::nullopt);

    EXPECT_EQ(owners.editorActionShortcut(EditorAction::togglePin), (ShortcutConfig{35, command | option}));
    EXPECT_FALSE(owners.isEditorActionShortcutEnabled(EditorAction::cloudUpload));
    EXPECT_EQ(owners.toolKey(T::blur), QStringLiteral("k"));
    EXPECT_EQ(owners.cardShortcut(CardAction::copy), (ShortcutConfig{8, command}));
    EXPECT_FALSE(owners.isCardShortcutEnabled(CardAction::dismiss));
    EXPECT_FALSE(owners.isCardActionShown(CardAction::edit));
    EXPECT_EQ(owners.openEditorShortcut(), openEditor);
    EXPECT_FALSE(owners.openEditorShortcutEnabled());
    EXPECT_TRUE(owners.historyFloatingEnabled());
    EXPECT_FALSE(owners.historyToggleModeShortcutEnabled());
    EXPECT_EQ(owners.overlayShortcut(OverlayKey::applicationCapture), (OverlayShortcut{0, 0}));
    EXPECT_EQ(owners.overlayShortcut(OverlayKey::applicationRecording), std::nullopt);
}
