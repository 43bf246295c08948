#include "Features/Preferences/Components/CaptureSettingsView.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Preferences/Components/AfterCaptureMatrixView.h"
#include "Features/Preferences/Components/PreferencesScreenshotDefaultPresetPicker.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Features/Preferences/Components/SettingValueText.h"
#include "Features/Preferences/PreferencesManager.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Networking/URLSession.h"
#include "Services/Security/OCRKeychainStore.h"
#include "Shared/Models/JsonCoding.h"
#include "support/InMemoryKeychain.h"
#include "support/PeerSkip.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using SubPane = CaptureSettingsView::SubPane;
using Authorization = SystemNotificationAuthorization;

// Gives the answer through the event loop, even for 0 ms, so the caller has gone on before it
// arrives. The timer lives in the coroutine's frame and is started before it is awaited, because
// awaiting a timer that is not running would not wait for it.
QCoro::Task<Authorization> answerLater(int ms, Authorization answer) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    co_return answer;
}

// A sound server whose every device listing waits until the test lets that listing answer.
class HeldAudio final : public AudioCapture {
public:
    // Lets a test end early, for example on a failed ASSERT, while listings are still blocked. The
    // eight permits per semaphore are more than the one permit a planned call takes, so a held
    // listing wakes.
    ~HeldAudio() override {
        for (QSemaphore& answer : answers)
            answer.release(8);
        // The woken listings still use the semaphores and the counter of this object, so its
        // members must not go before the pool is idle. This waits for the whole global pool, not
        // just for the listings.
        QThreadPool::globalInstance()->waitForDone();
    }
    // Both stream calls fail at once with an error text; this class is about the device listing.
    std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() override {
        return std::unexpected(QStringLiteral("no sound here"));
    }
    std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>&) override {
        return std::unexpected(QStringLiteral("no sound here"));
    }
    // Numbers the calls from 0 and blocks until the permit of that number is released. The number
    // goes into the device's id and name, so a test can tell from the picker which listing got
    // through: the second call yields "mic-1" and "Microphone 1".
    std::vector<AudioInputDevice> inputDevices() override {
        const int call = asked.fetch_add(1);
        if (call >= int(std::size(answers)))
            return {}; // a listing the test did not plan for answers at once
        // Blocks the calling thread, so it must not be the thread that will release the permit. A
        // permit released before this line is reached is kept by the semaphore, so that order
        // works as well.
        answers[call].acquire();
        return {{QStringLiteral("mic-%1").arg(call), QStringLiteral("Microphone %1").arg(call), false}};
    }
    // Raised before the call blocks: a value of 2 means that the second listing has begun, not
    // that it has answered. It is atomic because the test polls it while pool threads raise it.
    std::atomic<int> asked{0};
    // One semaphore for each planned call, starting without permits. A test that needs a fourth
    // held listing has to enlarge this array.
    QSemaphore answers[3];
};

// The order of the members matters: the later ones are built on references to the earlier ones,
// and C++ destroys them in reverse, so a store outlives its users. GoogleTest makes a new fixture
// for each test, so nothing stored in one test is seen by the next.
class CapturePaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    PreferencesManager manager{defaults};
    AnnotateCanvasPresetStore presets{defaults};
    InMemoryKeychain memory;
    OCRKeychainStore keys{memory};
    CustomOCRModelStore models{defaults, keys};
    URLSession session;
    // Stands in for the clock in file name previews, so the expected texts can be written out: the
    // compact form of this moment is 20250115-093000.
    QDateTime fixedDate{QDate(2025, 1, 15), QTime(9, 30, 0)};

    // Wires a pane to the fixture's objects by pointer, and the clock by capturing this, so the
    // pane must not outlive the fixture. Audio, the color chooser and the notification answer are
    // not set here; a test that needs one sets it on the returned value before moving that into
    // the pane.
    CaptureSettingsView::Dependencies deps() {
        CaptureSettingsView::Dependencies d;
        d.defaults = &defaults;
        d.afterCapture = &manager;
        d.presets = &presets;
        d.customModels = &models;
        d.keychain = &keys;
        d.session = &session;
        d.now = [this] { return fixedDate; };
        return d;
    }
    // Looks the switch up anew at each call, since the set of controls changes with the sub-pane.
    // A missing one is reported with the name that was sought, and the pointer is returned as
    // found, null included.
    QAbstractButton* toggle(const CaptureSettingsView& pane, const QString& name) {
        auto* found = pane.control<QAbstractButton>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Every call draws a new id, so two presets made with the same name are still different
    // presets.
    AnnotateCanvasPreset preset(const QString& name) {
        AnnotateCanvasPreset p;
        p.id = QUuid::createUuid();
        p.name = name;
        p.createdAt = p.updatedAt = QDateTime::currentDateTimeUtc();
        return p;
    }
};

TEST_F(CapturePaneTest, EachSubPaneHoldsOnlyItsSectionsInOrder) {
    CaptureSettingsView pane(deps());
    EXPECT_EQ(pane.selectedPane(), SubPane::general);
    // The titles are compared as whole lists, so a section that is missing, extra or out of order
    // fails alike.
    const std::pair<SubPane, QStringList> expected[] = {
        {SubPane::general,
         {"App Windows", "Desktop", "Overlay", "Magnifier Zoom", "Output Naming", "After Capture"}},
        {SubPane::screenshot, {"Format", "Preset", "Scrolling Capture"}},
        {SubPane::recording,
         {"Recording Format", "Recording Quality", "Recording Behavior", "Recording Controls",
          "Mouse Highlight", "Keystroke Overlay", "Audio"}},
        {SubPane::ocr, {"OCR Model", "Notifications", "Text Actions"}},
    };
    for (const auto& [sub, titles] : expected) {
        SCOPED_TRACE(CaptureSettingsView::title(sub).toStdString());
        // Goes through the segment's click, as a user would; most other tests take the shorter way
        // of selectPane().
        pane.segment(sub)->click();
        EXPECT_EQ(pane.selectedPane(), sub);
        EXPECT_EQ(pane.sectionTitles(), titles);
    }
    // Absent, not hidden: General's controls are gone while another sub-pane shows.
    EXPECT_EQ(pane.control<QAbstractButton>("Show selection area overlay"), nullptr);
    EXPECT_EQ(pane.segment(SubPane::screenshot)->text(), "Rovozizoro");
    // A new pane opens on General whatever the last one showed.
    EXPECT_EQ(CaptureSettingsView(deps()).selectedPane(), SubPane::general);
}

// This desktop has no accessibility permission to grant: no text of the pane asks for one.
TEST_F(CapturePaneTest, NoTextAsksForAPermissionThisDesktopLacks) {
    // A single pass over the labels would cover just the sub-pane that shows, so the loop visits
    // all four.
    CaptureSettingsView pane(deps());
    int labels = 0;
    for (SubPane sub : {SubPane::general, SubPane::screenshot, SubPane::recording, SubPane::ocr}) {
        pane.segment(sub)->click();
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            ++labels;
            EXPECT_FALSE(label->text().contains("Accessibility permission")) << label->text().toStdString();
        }
    }
    // Keeps the test from passing on nothing: if the search found no labels, the check in the loop
    // would never run.
    EXPECT_GT(labels, 20);
}

// Reads each group of controls while its sub-pane is selected. That matters for "Show cursor",
// which exists twice with different defaults: off under screenshot, on under recording. The
// selected sub-pane decides which of the two is found.
TEST_F(CapturePaneTest, NothingStoredShowsTheDefaults) {
    CaptureSettingsView pane(deps());
    const std::pair<const char*, bool> general[] = {
        {"Include in Screenshots", false},
        {"Include in Recordings", false},
        {"Hide desktop icons", false},
        {"Hide desktop widgets", false},
        {"Show selection area overlay", true},
        {"Automatically detect window under cursor", true},
        {"Also detect specific elements, not just windows", false},
        {"Show magnifier by default", true},
        {"Reverse magnifier zoom direction", false},
        {"Show color picker panel", true},
        {"Auto-Crop Subject", true},
    };
    for (const auto& [name, on] : general)
        EXPECT_EQ(toggle(pane, name)->isChecked(), on) << name;
    pane.selectPane(SubPane::screenshot);
    const std::pair<const char*, bool> screenshot[] = {{"Show cursor", false},
                                                       {"Include window shadow", true},
                                                       {"Freeze screen", false},
                                                       {"Hover passthrough", true},
                                                       {"Show Session Hints", true}};
    for (const auto& [name, on] : screenshot)
        EXPECT_EQ(toggle(pane, name)->isChecked(), on) << name;
    EXPECT_EQ(pane.control<QComboBox>("Image Format")->currentText(), "PNG");
    pane.selectPane(SubPane::recording);
    const std::pair<const char*, QString> pickers[] = {
        {"Video Format", "MP4"},       {"Frame Rate", "30 FPS"},
        {"Quality", "High"},           {"Ripple Count", "3"},
        {"Position", "Bottom Center"}, {"Microphone Input", "System Default Microphone"}};
    for (const auto& [name, shown] : pickers)
        EXPECT_EQ(pane.control<QComboBox>(name)->currentText(), shown) << name;
    const std::pair<const char*, bool> recording[] = {{"Show cursor", true},
                                                      {"Dim Non-Selected Area", true},
                                                      {"Remember Last Area", false},
                                                      {"Show Floating Controls", true},
                                                      {"Show Timer in the Tray", true},
                                                      {"System Audio", true},
                                                      {"Microphone", false}};
    for (const auto& [name, on] : recording)
        EXPECT_EQ(toggle(pane, name)->isChecked(), on) << name;
    pane.selectPane(SubPane::ocr);
    EXPECT_FALSE(toggle(pane, "OCR Notifications")->isChecked());
    EXPECT_TRUE(toggle(pane, "Detect Links")->isChecked());
    // Only looking stored nothing.
    EXPECT_TRUE(defaults.storedKeys().isEmpty() ||
                defaults.storedKeys() == QStringList{"afterCaptureActions"})
        << defaults.storedKeys().join(",").toStdString();
}

// Turning a parent switch off turns its child off and greys it; turning it on frees the child
// without switching it on. A change stored elsewhere does the same.
TEST_F(CapturePaneTest, DependentSwitchesFollowTheirParent) {
    const std::pair<const char*, const char*> pairs[] = {
        {"Automatically detect window under cursor", "Also detect specific elements, not just windows"},
        {"Show magnifier by default", "Show color picker panel"}};
    CaptureSettingsView pane(deps());
    for (const auto& [parentName, childName] : pairs) {
        SCOPED_TRACE(childName);
        QAbstractButton* parent = toggle(pane, parentName);
        QAbstractButton* child = toggle(pane, childName);
        // The first child starts off and the second starts on, so a click is made just where it is
        // needed. Both pairs then begin with parent and child on, the state from which the
        // parent's effect can be seen.
        if (!child->isChecked())
            child->click();
        ASSERT_TRUE(child->isChecked());
        parent->click();
        EXPECT_FALSE(child->isChecked());
        EXPECT_FALSE(child->isEnabled());
        parent->click();
        // The child was on before the parent went off; it is usable again now but does not return
        // to its earlier state.
        EXPECT_FALSE(child->isChecked());
        EXPECT_TRUE(child->isEnabled());
    }
    // The loop left the parent on, so the child may be stored as on here. Storing the parent as
    // off must then write the child's key too, not merely grey the switch. No event loop runs
    // before the checks, so the pane has to react within the call to set().
    defaults.set("screenshot.autoDetectElementUnderCursor", true);
    defaults.set("screenshot.autoDetectWindowUnderCursor", false);
    EXPECT_FALSE(defaults.boolValue("screenshot.autoDetectElementUnderCursor"));
    EXPECT_FALSE(toggle(pane, "Also detect specific elements, not just windows")->isEnabled());
}

TEST_F(CapturePaneTest, FormatNotesFollowTheStoredFormatExactly) {
    CaptureSettingsView pane(deps());
    pane.selectPane(SubPane::screenshot);
    // Both notes are fetched once and kept for all cases, so they must be shown and hidden in
    // place rather than rebuilt.
    QLabel* webp =
        pane.label("WebP encoding is slower than other formats. For faster capture speed, consider "
                   "using PNG or JPEG.");
    QLabel* jpeg =
        pane.label("Object cutout captures require transparency. Zelk Rovozizoro will save them as PNG "
                   "even when JPEG is selected.");
    ASSERT_TRUE(webp && jpeg);
    // The columns are the stored value, whether the WebP note shows, whether the JPEG note shows,
    // and the picker's text. The stored value is matched with its case: "JPEG" is not "jpeg", so
    // no note appears, and the picker's text is the unknown value itself, which merely looks like
    // the regular entry.
    const std::tuple<QString, bool, bool, QString> cases[] = {{"png", false, false, "PNG"},
                                                              {"jpeg", false, true, "JPEG"},
                                                              {"webp", true, false, "WebP"},
                                                              {"JPEG", false, false, "JPEG"},
                                                              {"tiff", false, false, "tiff"}};
    for (const auto& [stored, webpShown, jpegShown, pickerText] : cases) {
        SCOPED_TRACE(stored.toStdString());
        defaults.set("screenshot.format", stored);
        // The pane is never shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks whether the label would show if the pane did.
        EXPECT_EQ(webp->isVisibleTo(&pane), webpShown);
        EXPECT_EQ(jpeg->isVisibleTo(&pane), jpegShown);
        // An unknown value is one more entry, not a blank picker.
        EXPECT_EQ(pane.control<QComboBox>("Image Format")->currentText(), pickerText);
    }
    // Choosing stores the raw value, and the stray entry goes.
    QComboBox* picker = pane.control<QComboBox>("Image Format");
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user. The signal is therefore sent by hand, here and for the other pickers.
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    EXPECT_EQ(defaults.string("screenshot.format"), "jpeg");
    // The last case left "tiff" as a fourth entry beside PNG, JPEG and WebP.
    EXPECT_EQ(picker->count(), 3);
}

TEST_F(CapturePaneTest, MatrixReadsAndWritesTheManagerWithOneFixedCell) {
    AfterCaptureMatrixView matrix(manager);
    QSet<QString> labels;
    for (AfterCaptureAction action : EnumCases<AfterCaptureAction>::all)
        for (CaptureType type : EnumCases<CaptureType>::all) {
            // Covers every pair of action and capture type. The accessible names are gathered in a
            // set, so two cells sharing a name would count once and the total would fall short of
            // 8.
            QAbstractButton* cell = matrix.toggle(action, type);
            labels << cell->accessibleName();
            EXPECT_EQ(cell->isChecked(), action == AfterCaptureAction::save)
                << cell->accessibleName().toStdString();
            // The view has to take its enabled state from the shared rule, so that it offers no
            // switch the manager would refuse.
            EXPECT_EQ(cell->isEnabled(), canEnableAfterCaptureAction(action, type));
        }
    EXPECT_EQ(labels.size(), 8);
    EXPECT_TRUE(labels.contains("Open Annotate Editor for Recording"));

    // Every live switch may go off.
    for (AfterCaptureAction action : EnumCases<AfterCaptureAction>::all)
        for (CaptureType type : EnumCases<CaptureType>::all)
            if (matrix.toggle(action, type)->isChecked())
                matrix.toggle(action, type)->click();
    EXPECT_FALSE(manager.isActionEnabled(AfterCaptureAction::save, CaptureType::screenshot));
    // Having everything off must itself be stored. Without the key, a manager built on this store
    // would begin with save switched on again, as the first loop saw it.
    EXPECT_TRUE(defaults.hasStoredValue(PreferencesManager::afterCaptureActionsKey));

    // A change made elsewhere redraws; the fixed cell stays off whoever asks.
    manager.setAction(AfterCaptureAction::copyFile, CaptureType::recording, true);
    // Asks the manager directly, past the greyed switch, so the refusal cannot rest on the view
    // alone. The second manager below reads the same store afresh and must not find the action on
    // either.
    manager.setAction(AfterCaptureAction::openAnnotate, CaptureType::recording, true);
    EXPECT_TRUE(matrix.toggle(AfterCaptureAction::copyFile, CaptureType::recording)->isChecked());
    EXPECT_FALSE(matrix.toggle(AfterCaptureAction::openAnnotate, CaptureType::recording)->isChecked());
    EXPECT_FALSE(PreferencesManager(defaults).isActionEnabled(AfterCaptureAction::openAnnotate,
                                                              CaptureType::recording));
}

TEST_F(CapturePaneTest, PresetPickerFollowsTheStore) {
    // A stale choice is cleared on appearing.
    defaults.set(AnnotateCanvasPresetStore::defaultPresetIdKey, JsonCoding::uuidText(QUuid::createUuid()));
    // Same name, different ids: this pair shows whether the picker goes by name or by id.
    const AnnotateCanvasPreset first = preset("Shadowed");
    const AnnotateCanvasPreset twin = preset("Shadowed");
    // Saving replaces the whole list, which is how the twin is deleted further down, by saving the
    // first preset alone. The row is built after this, so its very first look already finds a
    // stored id that matches no preset.
    ASSERT_TRUE(presets.savePresets({first, twin}));
    PreferencesScreenshotDefaultPresetPicker row(defaults, presets);
    QComboBox* picker = row.picker();
    EXPECT_FALSE(defaults.hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
    EXPECT_EQ(picker->currentText(), "None");
    // Two presets of one name are both offered; the choice follows the id.
    ASSERT_EQ(picker->count(), 3);
    // Searches by the id kept as item data; a search by text could stop at the other preset. The
    // three entries are "None" and the two presets, so a valid index is above 0.
    const int twinIndex = picker->findData(JsonCoding::uuidText(twin.id));
    ASSERT_GT(twinIndex, 0);
    EXPECT_EQ(picker->itemText(twinIndex), "Shadowed");
    picker->setCurrentIndex(twinIndex);
    Q_EMIT picker->activated(twinIndex);
    EXPECT_EQ(defaults.string(AnnotateCanvasPresetStore::defaultPresetIdKey), JsonCoding::uuidText(twin.id));

    // The chosen preset deleted in the editor: None, and the key is gone.
    ASSERT_TRUE(presets.savePresets({first}));
    // The row was not told of the deletion; it has to notice the store's change and clear the key
    // by itself.
    EXPECT_EQ(picker->currentText(), "None");
    EXPECT_EQ(picker->count(), 2);
    EXPECT_FALSE(defaults.hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));

    // A choice that vanished under the menu is not stored.
    row.select(JsonCoding::uuidText(twin.id));
    EXPECT_FALSE(defaults.hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
    EXPECT_EQ(row.selectedPresetRawValue(), QString());
    row.select(QString());
    EXPECT_FALSE(defaults.hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
}

// Each template is stored for both kinds of capture and the two previews are compared. No
// recording format is stored during the first loop, so the recording previews end in .mp4 whatever
// the screenshot format is.
TEST_F(CapturePaneTest, TemplatePreviewsExpandAsTheEngineNames) {
    const QString fallbackShot = "screenshot-20250115-093000";
    // Blanks, dots or a lone slash leave no usable name, so the standard name with the date takes
    // over. A typed extension gives way to the one of the format: "shot.png" with jpeg becomes
    // "shot.jpg", and the recording becomes "shot.mp4". A slash between parts is kept as a folder,
    // and {type} turns into the word for the kind of capture.
    const std::tuple<QString, QString, QString, QString> cases[] = {
        // template, screenshot format, screenshot preview, recording preview
        {"", "png", fallbackShot + ".png", "recording-20250115-093000.mp4"},
        {"   ", "png", fallbackShot + ".png", "recording-20250115-093000.mp4"},
        {"...", "png", fallbackShot + ".png", "recording-20250115-093000.mp4"},
        {"/", "png", fallbackShot + ".png", "recording-20250115-093000.mp4"},
        {"{appName}", "png", "Safari.png", "Safari.mp4"},
        {"{type}", "webp", "screenshot.webp", "recording.mp4"},
        {"shot.png", "jpeg", "shot.jpg", "shot.mp4"},
        {"Captures/{date}/{appName}-{time}", "png", "Captures/2025-01-15/Safari-09-30-00.png",
         "Captures/2025-01-15/Safari-09-30-00.mp4"},
    };
    for (const auto& [templ, format, shot, movie] : cases) {
        SCOPED_TRACE(templ.toStdString());
        defaults.set("screenshot.fileNameTemplate", templ);
        defaults.set("recording.fileNameTemplate", templ);
        // Set in every round, because the format of the round before would otherwise still be
        // stored.
        defaults.set("screenshot.format", format);
        EXPECT_EQ(CaptureSettingsView::filenamePreview(CaptureOutputKind::screenshot, defaults, fixedDate),
                  shot);
        EXPECT_EQ(CaptureSettingsView::filenamePreview(CaptureOutputKind::recording, defaults, fixedDate),
                  movie);
    }
    // Recordings are written as MP4 whatever unknown format is stored.
    const std::pair<QString, QString> formats[] = {{"mov", "mov"}, {"mp4", "mp4"}, {"avi", "mp4"}};
    for (const auto& [stored, ext] : formats) {
        defaults.set("recording.format", stored);
        EXPECT_EQ(CaptureSettingsView::recordingFileExtension(defaults), ext);
    }
}

TEST_F(CapturePaneTest, TemplateFieldsStoreEveryKeystrokeAndTheResetRestoresBoth) {
    CaptureSettingsView pane(deps());
    QLineEdit* shot = pane.control<QLineEdit>("Rovozizoro Template");
    QLineEdit* movie = pane.control<QLineEdit>("Recording Template");
    ASSERT_TRUE(shot && movie);
    // Nothing is stored yet, so the field shows the default template as its text rather than
    // standing empty.
    EXPECT_EQ(shot->text(), "screenshot-{dateCompact}-{timeCompact}");
    ASSERT_TRUE(pane.label("Rovozizoro preview: screenshot-20250115-093000.png"));
    shot->clear();
    // Sends one key at a time, so the template passes through "a" and "a/" before it reads "a/b".
    // The value is checked without leaving the field or pressing Return.
    QTest::keyClicks(shot, "a/b");
    EXPECT_EQ(defaults.string("screenshot.fileNameTemplate"), "a/b");
    EXPECT_TRUE(pane.label("Rovozizoro preview: a/b.png"));
    // The preview depends on the format as well as on the template, so a change of format alone
    // must redraw it.
    defaults.set("screenshot.format", "jpeg");
    EXPECT_TRUE(pane.label("Rovozizoro preview: a/b.jpg"));
    pane.control<QPushButton>("Reset Naming Defaults")->click();
    EXPECT_EQ(shot->text(), "screenshot-{dateCompact}-{timeCompact}");
    EXPECT_EQ(defaults.string("recording.fileNameTemplate"), "recording-{dateCompact}-{timeCompact}");
    // This template was never edited, so the key can only come from the reset: it writes the
    // default text instead of removing the key.
    EXPECT_TRUE(defaults.hasStoredValue("recording.fileNameTemplate"));
}

TEST_F(CapturePaneTest, SlidersStoreSteppedValuesAndRowsEchoThem) {
    CaptureSettingsView pane(deps());
    pane.selectPane(SubPane::recording);
    // Finds a row of the current sub-pane by its title. The cast in the last line gives both
    // returns the same type, which the lambda needs to deduce its result.
    const auto row = [&](const QString& title) {
        for (SettingRow* r : pane.findChildren<SettingRow*>())
            if (r->titleLabel()->text() == title)
                return r;
        return static_cast<SettingRow*>(nullptr);
    };
    auto* size = static_cast<QSlider*>(row("Highlight Size")->control());
    // 57 lies between two steps and is stored as 58; the row's text repeats the stored number, not
    // the one the slider was given.
    size->setValue(57);
    EXPECT_EQ(defaults.doubleValue("recording.mouseHighlight.size"), 58);
    EXPECT_EQ(row("Highlight Size")->descriptionLabel()->text(), "Diameter of ripple effect (58px)");
    auto* duration = static_cast<QSlider*>(row("Animation Duration")->control());
    // The slider counts in hundredths: 71 falls to the step at 70, which is seven tenths. The
    // expected value is written as 7 * 0.1 because the comparison is exact, and in doubles that
    // product is 0.7000000000000001, not 0.7.
    duration->setValue(71);
    EXPECT_EQ(defaults.doubleValue("recording.mouseHighlight.animationDuration"), 7 * 0.1);
    EXPECT_EQ(row("Animation Duration")->descriptionLabel()->text(), "Ripple expand speed (0.7s)");
    auto* opacity = static_cast<QSlider*>(row("Opacity")->control());
    opacity->setValue(opacity->minimum());
    EXPECT_DOUBLE_EQ(defaults.doubleValue("recording.mouseHighlight.opacity"), 0.2);
    EXPECT_EQ(row("Opacity")->descriptionLabel()->text(), "Ring transparency (20%)");

    // Values from the file outside the ranges: shown as stored, the pickers with one extra entry.
    defaults.set("recording.mouseHighlight.opacity", 0.29);
    // In doubles 0.29 * 100 is slightly below 29, so cutting off the fraction would show 28%. The
    // value has to be rounded.
    EXPECT_EQ(row("Opacity")->descriptionLabel()->text(), "Ring transparency (29%)");
    defaults.set("recording.mouseHighlight.size", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(row("Highlight Size")->descriptionLabel()->text(), "Diameter of ripple effect (0px)");
    defaults.set("recording.keystroke.fontSize", 1e300);
    // This is still the highlight slider, whose stored size is NaN: its text says 0px while the
    // handle rests at the minimum.
    EXPECT_EQ(size->value(), size->minimum());
    defaults.set("recording.fps", qint64(24));
    defaults.set("recording.mouseHighlight.rippleCount", qint64(6));
    EXPECT_EQ(pane.control<QComboBox>("Frame Rate")->currentText(), "24 FPS");
    EXPECT_EQ(pane.control<QComboBox>("Ripple Count")->currentText(), "6");
    // Five regular entries and one for the stored 6, which is not among them.
    EXPECT_EQ(pane.control<QComboBox>("Ripple Count")->count(), 6);
}

TEST(SettingValueText, ConvertsEveryDoubleSafely) {
    const double inf = std::numeric_limits<double>::infinity();
    // Cuts the fraction off instead of rounding: 57.9 gives 57.
    EXPECT_EQ(SettingValueText::wholeNumber(57.9), 57);
    EXPECT_EQ(SettingValueText::wholeNumber(std::nan("")), 0);
    // The bound is 2 to the power of 53, up to which a double holds every whole number exactly.
    // Converting a double that does not fit the integer type is undefined in C++, so infinities
    // and huge values are held to this bound, and NaN becomes 0, before any conversion.
    EXPECT_EQ(SettingValueText::wholeNumber(inf), 9007199254740992LL);
    EXPECT_EQ(SettingValueText::wholeNumber(-1e300), -9007199254740992LL);
    // Unlike wholeNumber(), this rounds: 0.29 times 100 comes out as 28.999999999999996 and must
    // still give 29.
    EXPECT_EQ(SettingValueText::percent(0.29), 29);
    EXPECT_EQ(SettingValueText::percent(-inf), -9007199254740992LL);
    EXPECT_EQ(SettingValueText::oneDecimal(7 * 0.1), "0.7");
    EXPECT_EQ(SettingValueText::oneDecimal(std::nan("")), "0.0");
}

TEST_F(CapturePaneTest, ResetsTouchOnlyTheirOwnSectionAndTheWellStoresHex) {
    auto d = deps();
    // Caught by reference in the chooser below, so emptying it later changes what the live pane
    // gets. An empty answer plays a dialog that was cancelled: the callback is never called.
    std::optional<QColor> answer = QColor(0x12, 0x34, 0x56, 0x80);
    d.chooseColor = [&](const QColor&, QWidget*, std::function<void(QColor)> picked) {
        if (answer)
            picked(*answer);
    };
    CaptureSettingsView pane(std::move(d));
    pane.selectPane(SubPane::recording);
    pane.control<QPushButton>("Highlight Color")->click();
    // The chosen color has an alpha of 0x80, which is dropped; just red, green and blue are
    // stored.
    EXPECT_EQ(defaults.string("recording.mouseHighlight.color"), "#123456");
    answer.reset();
    pane.control<QPushButton>("Highlight Color")->click();
    EXPECT_EQ(defaults.string("recording.mouseHighlight.color"), "#123456");

    // Puts values other than the defaults into both sections, so a reset that reached too far
    // would show.
    defaults.set("recording.mouseHighlight.size", 90.0);
    defaults.set("recording.keystroke.fontSize", 30.0);
    defaults.set("recording.keystroke.position", "topLeft");
    pane.resetKeystrokeDefaults();
    EXPECT_EQ(defaults.doubleValue("recording.keystroke.fontSize"), 16);
    EXPECT_EQ(defaults.string("recording.keystroke.position"), "bottomCenter");
    EXPECT_EQ(defaults.doubleValue("recording.mouseHighlight.size"), 90);
    EXPECT_TRUE(defaults.hasStoredValue("recording.mouseHighlight.color"));
    // The first reset brought the font size back to 16. It is moved away again, or the second
    // reset could touch it without being noticed.
    defaults.set("recording.keystroke.fontSize", 30.0);
    pane.resetMouseHighlightDefaults();
    EXPECT_EQ(defaults.doubleValue("recording.mouseHighlight.size"), 50);
    // The color is reset by removing its key, whereas the naming reset stores the default text.
    EXPECT_FALSE(defaults.hasStoredValue("recording.mouseHighlight.color"));
    EXPECT_EQ(defaults.doubleValue("recording.keystroke.fontSize"), 30);
}

// The private sound server of scripts/test: a null sink as speakers and a remapped source as the
// microphone. The picker lists the default first, then the source by its description, and no
// monitor; a stored microphone that is gone stays chosen as "Unavailable".
TEST_F(CapturePaneTest, MicrophonesComeFromTheSoundServer) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        ZR_SKIP_WITHOUT_PEER("needs the private PulseAudio of scripts/test");
    auto d = deps();
    d.audio = &AudioCapture::shared();
    CaptureSettingsView pane(std::move(d));
    pane.selectPane(SubPane::recording);
    // Attached before show(), which starts the listing, so the first signal is counted.
    QSignalSpy listed(&pane, &CaptureSettingsView::microphoneDevicesChanged);
    pane.show();
    ASSERT_TRUE(waitUntil([&] { return listed.count() == 1; }, 10000));
    // Looks the picker up at each call, so the list is read from whichever widget the pane has at
    // that moment.
    const auto entries = [&] {
        QStringList texts;
        QComboBox* picker = pane.control<QComboBox>("Microphone Input");
        for (int i = 0; i < picker->count(); ++i)
            texts << picker->itemText(i);
        return texts;
    };
    EXPECT_EQ(entries(), (QStringList{"System Default Microphone", "Test-Microphone"}));
    EXPECT_EQ(pane.control<QComboBox>("Microphone Input")->currentIndex(), 0);
    QComboBox* picker = pane.control<QComboBox>("Microphone Input");
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    // The id is stored, not the description that the picker shows.
    EXPECT_EQ(defaults.string("recording.microphoneDeviceID"), "zr_test_microphone");

    defaults.set("recording.microphoneDeviceID", "usb-headset-gone");
    // Showing the pane again asks for a new listing, which is the second signal awaited here.
    pane.hide();
    pane.show();
    ASSERT_TRUE(waitUntil([&] { return listed.count() == 2; }, 10000));
    EXPECT_EQ(entries(), (QStringList{"System Default Microphone", "Test-Microphone", "Unavailable"}));
    EXPECT_EQ(pane.control<QComboBox>("Microphone Input")->currentText(), "Unavailable");
    // A listing without the stored device must not rewrite the choice.
    EXPECT_EQ(defaults.string("recording.microphoneDeviceID"), "usb-headset-gone");
}

// Device lists come from another thread: only the newest reaches the pane, and none a closed one.
TEST_F(CapturePaneTest, OnlyTheNewestMicrophoneListReachesALivePane) {
    // Two listings are held in pool threads on purpose: on a 2-core machine the pool has no
    // thread left for the second listing or for the pane's other work.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(threads, 6));
    // The pool is shared by the whole process, so the limit is put back even when an ASSERT leaves
    // the test early. Being declared before the audio object, the guard runs after that object's
    // destructor has released and awaited the held listings.
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    // Declared before the pane, which holds a pointer to it, so the pane is destroyed first.
    HeldAudio audio;
    auto d = deps();
    d.audio = &audio;
    auto pane = std::make_unique<CaptureSettingsView>(std::move(d));
    pane->selectPane(SubPane::recording);
    QSignalSpy listed(pane.get(), &CaptureSettingsView::microphoneDevicesChanged);
    pane->show();
    // The first listing is under way before the second is asked for, so the answers' order is known.
    ASSERT_TRUE(waitUntil([&] { return audio.asked == 1; }, 5000));
    pane->hide();
    pane->show();
    ASSERT_TRUE(waitUntil([&] { return audio.asked == 2; }, 5000));
    // Answers the newer listing first, while the older one is still blocked in its thread.
    audio.answers[1].release();
    ASSERT_TRUE(waitUntil([&] { return listed.count() == 1; }, 5000));
    // The older listing answers last and is dropped.
    audio.answers[0].release();
    // Waits until the older listing has left its thread. Its result still has to travel through
    // the event loop, so the wait with a condition that never holds gives it 100 ms to arrive
    // before the count is checked.
    QThreadPool::globalInstance()->waitForDone();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(listed.count(), 1);
    QComboBox* picker = pane->control<QComboBox>("Microphone Input");
    // The default entry and one device. Its number is 1, the index of the second call, so the list
    // came from the newer listing.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(1), "Microphone 1");

    pane->hide();
    pane->show();
    ASSERT_TRUE(waitUntil([&] { return audio.asked == 3; }, 5000));
    // The third listing has begun and is blocked, so the pane is certain to be gone before the
    // answer exists.
    pane.reset();
    audio.answers[2].release();
    QThreadPool::globalInstance()->waitForDone();
    // The sanitizer would see an answer written into the closed pane.
    waitUntil([] { return false; }, 100);
}

// The success-notification hint follows the answer of the notification service, only while the
// switch is on; freedesktop notifications answer "authorized" or "unavailable", which show none.
TEST_F(CapturePaneTest, NotificationHintFollowsTheServiceAnswer) {
    // Labels are looked up by their text, so both hints must match the pane's wording exactly.
    const QString allow = "Allow notifications so Zelk Rovozizoro can show you the recognized text.";
    const QString denied =
        "Notifications are turned off for Zelk Rovozizoro in the system settings. OCR still "
        "works and copies text to the clipboard.";
    // The columns are the service's answer, whether the hint asking for permission shows, and
    // whether the hint about refusal shows.
    const std::tuple<Authorization, bool, bool> cases[] = {{Authorization::authorized, false, false},
                                                           {Authorization::unavailable, false, false},
                                                           {Authorization::notDetermined, true, false},
                                                           {Authorization::denied, false, true}};
    for (const auto& [answer, allowShown, deniedShown] : cases) {
        SCOPED_TRACE(int(answer));
        // Stored in every round, because the click at the end of the round before switched it off.
        defaults.set("ocr.successNotificationEnabled", true);
        auto d = deps();
        d.notificationAuthorization = [answer] { return answerLater(0, answer); };
        CaptureSettingsView pane(std::move(d));
        pane.selectPane(SubPane::ocr);
        // The answer arrives through the event loop, so the hints can be judged only after the
        // pane has taken it in.
        ASSERT_TRUE(waitUntil([&] { return pane.notificationAuthorization() == answer; }, 2000));
        EXPECT_EQ(pane.label(allow) != nullptr, allowShown);
        EXPECT_EQ(pane.label(denied) != nullptr, deniedShown);
        toggle(pane, "OCR Notifications")->click();
        // The answer has not changed, yet the hints must go as soon as the switch is off.
        EXPECT_EQ(pane.label(allow), nullptr);
        EXPECT_EQ(pane.label(denied), nullptr);
    }
}

// An answer that comes after the pane closed touches nothing (the sanitizer would see it).
TEST_F(CapturePaneTest, LateNotificationAnswersReachNoClosedPane) {
    auto d = deps();
    int asked = 0;
    d.notificationAuthorization = [&asked] {
        ++asked;
        // The 50 ms outlast the pane, which is destroyed right after the sub-pane is selected; the
        // 150 ms of waiting below then leave time for the answer to come.
        return answerLater(50, Authorization::denied);
    };
    auto pane = std::make_unique<CaptureSettingsView>(std::move(d));
    pane->selectPane(SubPane::ocr);
    pane.reset();
    waitUntil([] { return false; }, 150);
    // Shows that the question was really asked; otherwise the test would pass without any late
    // answer.
    EXPECT_EQ(asked, 1);
}

} // namespace
