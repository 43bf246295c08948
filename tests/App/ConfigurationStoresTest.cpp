// The configuration file over the real stores of the hotkeys, the stack and the editor, each on a
// temporary defaults domain.
#include "App/ConfigurationQuickAccessStores.h"
#include "App/ConfigurationShortcutStores.h"
#include "Features/QuickAccess/QuickAccessFixture.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/FakeConfigurationStores.h"

#include <functional>
#include <gtest/gtest.h>

// Named: the unity build shares one file with the other application tests.
namespace configuration_real_stores {

// Modifier bits, combined with |: cmd | shift is 0x300.
constexpr std::uint32_t cmd = 0x100, shift = 0x200, option = 0x800, control = 0x1000;

// Sets just the domain and the hot key registrar, and leaves the other dependencies at their
// defaults. With no registrar given, the manager gets a null one, which is enough for reading
// stored shortcuts back.
KeyboardShortcutManager::Dependencies over(UserDefaults& defaults, GlobalHotkeys* hotkeys = nullptr) {
    KeyboardShortcutManager::Dependencies deps;
    deps.defaults = &defaults;
    deps.hotkeys = hotkeys;
    return deps;
}

// The other stores stay doubles; shortcuts and quick access are the real ones.
struct RealStores : FakeConfigurationStores {
    // Neither pointer is owned, and the accessors dereference them unchecked, so both must be set
    // before the first import or export.
    ConfigurationQuickAccessStores* realQuickAccess = nullptr;
    ConfigurationShortcutStores* realShortcuts = nullptr;
    ZelkConfigurationQuickAccessStores& quickAccessStores() override { return *realQuickAccess; }
    ZelkConfigurationShortcutStores& shortcutStores() override { return *realShortcuts; }
};

// One complete set of stores over a single temporary domain. Members are built in declaration
// order and each uses earlier ones: the managers need the fixture's domain, and the two
// configuration stores take the addresses of the managers. Moving a member up could hand out
// something not yet built.
struct RealDomain {
    QuickAccessFixture qa{{}};
    UserDefaults& defaults = qa.defaults;
    FakeGlobalHotkeys hotkeys;
    KeyboardShortcutManager keyboard{over(qa.defaults, &hotkeys)};
    AnnotateShortcutManager annotate{qa.defaults};
    ConfigurationQuickAccessStores quickAccess{
        {qa.manager.get(), qa.swipeMode.get(), qa.swipeActions.get(), qa.actions.get()}};
    ConfigurationShortcutStores shortcuts{{&keyboard, qa.manager.get(), qa.shortcuts.get(), &annotate}};
    RealStores stores;

    // The stores point back into this object's own members, so a RealDomain has to stay where it
    // was built; a copy would still point at the first one.
    RealDomain() {
        stores.defaults = &qa.defaults;
        stores.realQuickAccess = &quickAccess;
        stores.realShortcuts = &shortcuts;
    }
    // The importer gets the domain and the stores separately, and both must be the same domain
    // here, or a test would read back settings from a place the import never wrote.
    ZelkConfigurationImportResult import(const QString& text) {
        return ZelkConfigurationImporter::importTOML(text, qa.defaults, stores);
    }
    QString exported() { return ZelkConfigurationExporter::exportTOML(qa.defaults, stores); }
};

// Joins the messages into one line, so that a failed assertion shows why the import complained.
QString issues(const ZelkConfigurationImportResult& result) {
    QStringList texts;
    for (const auto& issue : result.issues)
        texts << issue.message;
    return texts.join(QStringLiteral(" | "));
}

// A hand edit applies the whole file: the settings it did not touch must come back as they were.
TEST(ConfigurationRealStores, DefaultSettingsSurviveARoundTrip) {
    RealDomain d;
    QList<GlobalShortcutKind> unbound;
    // Collects the kinds that have no keys but are switched on. The two facts are stored
    // independently, and this pairing is the easiest to lose in a file.
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        if (!d.keyboard.shortcut(kind) && d.keyboard.isShortcutEnabled(kind))
            unbound << kind;
    // Pins the count, so the loop at the end cannot pass by running over an empty list.
    EXPECT_EQ(unbound.size(), 17);
    const QString text = d.exported();
    const auto result = d.import(text);
    ASSERT_FALSE(result.hasErrors()) << issues(result).toStdString();
    EXPECT_EQ(d.exported().toStdString(), text.toStdString());
    // Equal text alone would not show a state that the export fails to express, so the stores are
    // asked directly too.
    for (GlobalShortcutKind kind : unbound) {
        SCOPED_TRACE(toRaw(kind).toStdString());
        EXPECT_FALSE(d.keyboard.shortcut(kind));
        EXPECT_TRUE(d.keyboard.isShortcutEnabled(kind));
    }
}

// Seeds changes in several stores, imports the default document over them, then checks hot key
// registrations, each store in turn, and finally what reached the domain.
TEST(ConfigurationRealStores, DefaultDocumentLeavesExactlyTheListedState) {
    RealDomain d;
    // A user's own choices first, so the import has something to undo.
    d.keyboard.setShortcut(GlobalShortcutKind::ocr, ShortcutConfig{31, cmd});
    d.keyboard.setShortcutEnabled(false, GlobalShortcutKind::area);
    d.qa.manager->setOpenEditorShortcutEnabled(true);
    d.qa.shortcuts->setEnabled(false, QuickAccessActionKind::copy);
    d.annotate.setShortcut(QChar('x'), AnnotationToolType::pencil);
    d.annotate.setShortcutEnabled(false, AnnotationToolType::blur);
    d.annotate.setActionShortcutEnabled(false, AnnotateActionShortcutKind::autoRedactSensitiveData);
    // An empty optional means explicitly cleared, so the import has to bring a key back here and
    // not merely flip a switch.
    CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(d.defaults, std::nullopt);

    // Building the manager and the seeding above may already have registered hot keys, so the
    // import's share is measured as a difference.
    const int registeredBefore = d.hotkeys.registerCalls;
    const auto result = d.import(ZelkConfigurationDefaultDocument::toml(d.stores));
    ASSERT_FALSE(result.hasErrors()) << issues(result).toStdString();
    // Some forty changes of hot keys, registered once, at the end: area and recording.
    EXPECT_EQ(d.hotkeys.registerCalls - registeredBefore, 2);
    // Counts what is held now, where the line above counts calls: two registrations that replaced
    // each other would pass there and fail here.
    EXPECT_EQ(d.hotkeys.registered.size(), 2u);
    // A suspension still in force after the import would leave the manager holding its hot keys
    // back.
    EXPECT_FALSE(d.keyboard.isTemporarilySuspended());
    // The same file again changes no hot key, so none is given back and grabbed again.
    const int registeredAfter = d.hotkeys.registerCalls;
    ASSERT_FALSE(d.import(ZelkConfigurationDefaultDocument::toml(d.stores)).hasErrors());
    EXPECT_EQ(d.hotkeys.registerCalls, registeredAfter);
    EXPECT_EQ(d.hotkeys.registered.size(), 2u);

    EXPECT_TRUE(d.keyboard.isEnabled());
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        SCOPED_TRACE(toRaw(kind).toStdString());
        if (kind == GlobalShortcutKind::area) {
            // Key code 0 is a real key, so an unbound shortcut is told by the empty optional and
            // not by a zero code.
            EXPECT_EQ(d.keyboard.shortcut(kind), (ShortcutConfig{0, cmd | shift}));
            EXPECT_TRUE(d.keyboard.isShortcutEnabled(kind));
        } else if (kind == GlobalShortcutKind::recording) {
            EXPECT_EQ(d.keyboard.shortcut(kind), (ShortcutConfig{15, shift | option}));
            EXPECT_TRUE(d.keyboard.isShortcutEnabled(kind));
        } else {
            // Unbound and enabled, as in a fresh installation.
            EXPECT_FALSE(d.keyboard.shortcut(kind));
            EXPECT_TRUE(d.keyboard.isShortcutEnabled(kind));
        }
    }
    // Key code 0 with no modifiers is a bound key. The cleared state seeded above is an empty
    // optional, which would not compare equal to it.
    EXPECT_EQ(CaptureOverlayShortcutSettings::applicationCaptureShortcut(d.defaults),
              (CaptureOverlayShortcut{0, 0}));
    EXPECT_EQ(CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(d.defaults),
              (CaptureOverlayShortcut{0, 0}));
    EXPECT_FALSE(d.qa.manager->openEditorShortcutEnabled());
    EXPECT_EQ(d.qa.manager->openEditorShortcut(), QuickAccessManager::defaultOpenEditorShortcut)
        << "off, with the keys of a fresh installation";
    EXPECT_TRUE(d.qa.shortcuts->isEnabled());
    EXPECT_TRUE(d.qa.shortcuts->disabledActions().isEmpty());
    EXPECT_EQ(d.qa.shortcuts->shortcuts(), QuickAccessActionShortcutStore::defaultShortcuts());
    // Pencil was seeded with another letter and blur was switched off, while crop was left alone,
    // so this covers a changed key, a changed switch and an untouched tool.
    for (const auto& [tool, letter] :
         std::initializer_list<std::pair<AnnotationToolType, char>>{{AnnotationToolType::crop, 'c'},
                                                                    {AnnotationToolType::pencil, 'p'},
                                                                    {AnnotationToolType::blur, 'b'}}) {
        EXPECT_EQ(d.annotate.shortcut(tool), QChar(letter));
        EXPECT_TRUE(d.annotate.isShortcutEnabled(tool));
    }
    EXPECT_EQ(d.annotate.shortcuts().size(), 14);
    EXPECT_TRUE(d.annotate.disabledToolShortcuts().isEmpty());
    EXPECT_EQ(d.annotate.shortcut(AnnotateActionShortcutKind::copyAndClose),
              (ShortcutConfig{8, cmd | shift}));
    EXPECT_EQ(d.annotate.shortcut(AnnotateActionShortcutKind::toggleSidebar), (ShortcutConfig{11, cmd}));
    EXPECT_EQ(d.annotate.shortcut(AnnotateActionShortcutKind::togglePin),
              (ShortcutConfig{35, cmd | control}));
    EXPECT_EQ(d.annotate.shortcut(AnnotateActionShortcutKind::cloudUpload), (ShortcutConfig{32, cmd}));
    // This action has no keys by default, yet its switch was turned off in the seed. The empty
    // disabled set below shows that the switch came back on without any keys being invented.
    EXPECT_FALSE(d.annotate.shortcut(AnnotateActionShortcutKind::autoRedactSensitiveData));
    EXPECT_TRUE(d.annotate.disabledActionShortcuts().isEmpty());

    // The stack's own table.
    EXPECT_FALSE(d.qa.manager->isEnabled());
    EXPECT_EQ(d.qa.manager->position(), QuickAccessPosition::bottomRight);
    EXPECT_EQ(d.qa.manager->autoDismissDelay(), 10.0);
    EXPECT_EQ(d.qa.swipeMode->mode(), QuickAccessTrackpadSwipeMode::inverted);
    EXPECT_EQ(d.qa.swipeActions->action(QuickAccessSwipeDirection::left), QuickAccessActionKind::dismiss);
    EXPECT_EQ(d.qa.actions->slotAssignments(), QuickAccessActionSlots::defaultAssignments());

    // The stores persisted it: a second set of stores over the same domain reads the same text.
    const QString text = d.exported();
    // Built after the import, so what it knows comes from the domain and not from the memory of
    // the first manager.
    KeyboardShortcutManager keyboard{over(d.qa.defaults)};
    AnnotateShortcutManager annotate{d.qa.defaults};
    ConfigurationShortcutStores reread{{&keyboard, d.qa.manager.get(), d.qa.shortcuts.get(), &annotate}};
    // Swaps the shortcut side under the same exporter. The quick access manager and its action
    // store are still the first objects, so it is the global and editor shortcuts that are reread
    // here.
    d.stores.realShortcuts = &reread;
    EXPECT_EQ(d.exported().toStdString(), text.toStdString());
}

// What a file can and cannot say, each row over a fresh set of real stores.
TEST(ConfigurationRealStores, WhatAFileCanAndCannotSay) {
    using GK = GlobalShortcutKind;
    using AK = AnnotateActionShortcutKind;
    using QK = QuickAccessActionKind;
    // One case: before prepares the stores and may be null, toml is then imported, and after
    // checks the outcome. Rows about a round trip export and import inside before, so after sees
    // the state left by that as well as by the row's own text.
    const struct Row {
        const char* name;
        std::function<void(RealDomain&)> before;
        const char* toml;
        std::function<void(RealDomain&)> after;
    } rows[] = {
        {"an empty global key clears and keeps the switch beside it", nullptr,
         "[shortcuts.global.area]\nenabled = true\nkey = \"\"\nmodifiers = []\n",
         [](RealDomain& d) {
             EXPECT_FALSE(d.keyboard.shortcut(GK::area));
             EXPECT_TRUE(d.keyboard.isShortcutEnabled(GK::area));
         }},
        {"a cleared kind still switched on is exported as such and comes back so",
         [](RealDomain& d) {
             // Recording starts out bound and switched on. Clearing the keys leaves the switch
             // alone, which gives the unbound but enabled pairing this row sends through a file.
             d.keyboard.setShortcut(GK::recording, std::nullopt);
             d.import(d.exported());
         },
         "",
         [](RealDomain& d) {
             EXPECT_FALSE(d.keyboard.shortcut(GK::recording));
             EXPECT_TRUE(d.keyboard.isShortcutEnabled(GK::recording));
         }},
        {"the open-editor hot key switched off keeps its keys through export and import",
         [](RealDomain& d) {
             d.qa.manager->setOpenEditorShortcut(QuickAccessManager::defaultOpenEditorShortcut);
             d.qa.manager->setOpenEditorShortcutEnabled(false);
             d.import(d.exported());
         },
         "",
         [](RealDomain& d) {
             EXPECT_FALSE(d.qa.manager->openEditorShortcutEnabled());
             EXPECT_EQ(d.qa.manager->openEditorShortcut(), QuickAccessManager::defaultOpenEditorShortcut);
         }},
        {"a bound hot key switched off survives export and import",
         [](RealDomain& d) {
             d.keyboard.setShortcutEnabled(false, GK::area);
             d.import(d.exported());
         },
         "",
         [](RealDomain& d) {
             // Both halves matter: a file that dropped the keys of a disabled hot key would pass
             // the switch check and fail this one.
             EXPECT_EQ(d.keyboard.shortcut(GK::area), (ShortcutConfig{0, cmd | shift}));
             EXPECT_FALSE(d.keyboard.isShortcutEnabled(GK::area));
         }},
        {"an overlay key switched off or emptied is stored as cleared", nullptr,
         "[shortcuts.overlay.area_application_capture]\nenabled = false\nkey = \"A\"\n"
         "[shortcuts.overlay.recording_application_capture]\nkey = \"\"\n",
         [](RealDomain& d) {
             // The first table gives a key but switches it off, the second empties the key without
             // a switch. Both end as an empty optional, so unlike the open-editor hot key, an
             // overlay key does not keep its keys while off.
             EXPECT_FALSE(CaptureOverlayShortcutSettings::applicationCaptureShortcut(d.defaults));
             EXPECT_FALSE(CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(d.defaults));
             // The getter shows just an empty optional, so the raw stored data is compared to
             // prove that an explicit clear was written.
             EXPECT_EQ(d.defaults.data(CaptureOverlayShortcutSettings::applicationCaptureKey),
                       CaptureOverlayShortcutSettings::explicitEmptyShortcutData);
         }},
        {"switching the open-editor hot key off keeps the keys the file gives",
         [](RealDomain& d) { d.qa.manager->setOpenEditorShortcutEnabled(true); },
         "[shortcuts.quick_access.edit_latest_capture]\nenabled = false\nkey = \"E\"\nmodifiers = "
         "[\"command\"]\n",
         [](RealDomain& d) {
             // The two values are taken independently: "E" with command becomes key code 14 with
             // cmd, and is stored even though the hot key is off.
             EXPECT_FALSE(d.qa.manager->openEditorShortcutEnabled());
             EXPECT_EQ(d.qa.manager->openEditorShortcut(), (ShortcutConfig{14, cmd}));
         }},
        {"card actions: switched off and cleared are independent", nullptr,
         "[shortcuts.quick_access.card_actions.copy]\nenabled = false\n"
         "[shortcuts.quick_access.card_actions.edit]\nkey = \"\"\n",
         [](RealDomain& d) {
             // Each table names one property and leaves the other out. Copy loses its switch but
             // keeps code 8 with cmd; edit loses its keys but stays enabled.
             EXPECT_FALSE(d.qa.shortcuts->isEnabled(QK::copy));
             EXPECT_EQ(d.qa.shortcuts->shortcut(QK::copy), (ShortcutConfig{8, cmd}));
             EXPECT_FALSE(d.qa.shortcuts->shortcut(QK::edit));
             EXPECT_TRUE(d.qa.shortcuts->isEnabled(QK::edit));
         }},
        {"an editor action with an empty key and no switch anywhere is off", nullptr,
         "[shortcuts.annotate_actions.toggle_sidebar]\nkey = \"\"\n",
         [](RealDomain& d) {
             // Differs from a global shortcut, where no keys and an enabled switch can stand
             // together: with neither an enabled entry nor a disabled list to consult, clearing an
             // editor action also turns it off.
             EXPECT_FALSE(d.annotate.shortcut(AK::toggleSidebar));
             EXPECT_FALSE(d.annotate.isActionShortcutEnabled(AK::toggleSidebar));
         }},
        {"the editor's table beats its list", nullptr,
         "[shortcuts.annotate_actions]\ndisabled = [\"copyAndClose\", \"togglePin\"]\n"
         "[shortcuts.annotate_actions.copy_and_close]\nenabled = true\n",
         [](RealDomain& d) {
             // The list names both actions, but copy_and_close has its own table saying enabled,
             // and that wins. Toggle pin has no such table, so it alone remains in the disabled
             // set.
             EXPECT_TRUE(d.annotate.isActionShortcutEnabled(AK::copyAndClose));
             EXPECT_FALSE(d.annotate.isActionShortcutEnabled(AK::togglePin));
             EXPECT_EQ(d.annotate.disabledActionShortcuts(), (QSet<AK>{AK::togglePin}));
         }},
        {"a cleared tool keeps its switch whether the list names it or not",
         [](RealDomain& d) { d.annotate.setShortcutEnabled(false, AnnotationToolType::crop); },
         "[shortcuts.annotate_tools]\ndisabled = [\"blur\"]\ncrop = \"\"\nblur = \"\"\npencil = \"P\"\n",
         [](RealDomain& d) {
             // Crop was off and the list omits it; blur was on and the list names it. Both letters
             // are cleared, so in neither case does the list move the switch: crop stays off and
             // blur stays on.
             EXPECT_FALSE(d.annotate.shortcut(AnnotationToolType::crop));
             EXPECT_FALSE(d.annotate.isShortcutEnabled(AnnotationToolType::crop));
             EXPECT_FALSE(d.annotate.shortcut(AnnotationToolType::blur));
             EXPECT_TRUE(d.annotate.isShortcutEnabled(AnnotationToolType::blur));
             // The file's capital "P" is held as a lower-case letter.
             EXPECT_EQ(d.annotate.shortcut(AnnotationToolType::pencil), QChar('p'));
             // Persisted as cleared, not as the default letter.
             EXPECT_EQ(d.defaults.string(QStringLiteral("annotate.shortcut.crop")), QString());
         }},
    };
    // A new domain for each row keeps one row's settings out of the next. An import error is fatal
    // and ends the whole test, so later rows do not run after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RealDomain d;
        // Calling an empty std::function throws, so rows with nothing to prepare are skipped here.
        // The after function is called unchecked and must be given in every row.
        if (row.before)
            row.before(d);
        const auto result = d.import(QString::fromUtf8(row.toml));
        ASSERT_FALSE(result.hasErrors()) << issues(result).toStdString();
        row.after(d);
    }
}

// Every table seeded away from its default, through the real stores: the export imports into
// another domain's stores as the same state, and exports as the same text.
TEST(ConfigurationRealStores, ExportImportExportIsByteIdentical) {
    RealDomain source;
    // Starts from the default document, so each setting the document lists has a known value
    // before it is moved away.
    ASSERT_FALSE(source.import(ZelkConfigurationDefaultDocument::toml(source.stores)).hasErrors());
    source.keyboard.setShortcut(GlobalShortcutKind::fullscreen, ShortcutConfig{25, cmd | shift});
    source.keyboard.setShortcutEnabled(true, GlobalShortcutKind::fullscreen);
    source.keyboard.setShortcutEnabled(false, GlobalShortcutKind::recording);
    // The manager-wide switch, separate from the switches of single kinds: fullscreen stays
    // enabled on its own while the manager is off.
    source.keyboard.disable();
    CaptureOverlayShortcutSettings::setRecordingApplicationCaptureShortcut(
        source.defaults, CaptureOverlayShortcut{13, option});
    source.qa.manager->setOpenEditorShortcutEnabled(true);
    source.qa.manager->setOpenEditorShortcut(ShortcutConfig{14, cmd | option});
    source.qa.shortcuts->setShortcut(ShortcutConfig{35, control}, QuickAccessActionKind::copy);
    source.qa.shortcuts->setShortcut(std::nullopt, QuickAccessActionKind::edit);
    source.qa.shortcuts->setEnabled(false, QuickAccessActionKind::dismiss);
    // A quotation mark has to be escaped inside a TOML string, so this letter tests the writer and
    // the reader together; the export must contain text = "\"".
    source.annotate.setShortcut(QChar('"'), AnnotationToolType::text);
    source.annotate.setShortcut(std::nullopt, AnnotationToolType::crop);
    source.annotate.setShortcutEnabled(false, AnnotationToolType::arrow);
    source.annotate.setActionShortcutEnabled(false, AnnotateActionShortcutKind::togglePin);
    source.annotate.setActionShortcut(ShortcutConfig{15, cmd | option},
                                      AnnotateActionShortcutKind::autoRedactSensitiveData);
    source.qa.manager->setPosition(QuickAccessPosition::topLeft);
    // Fractional values, here and in the delay below, would show up a writer or reader that
    // handles whole numbers alone. Both are exact in binary, so rounding cannot blur the
    // comparison.
    source.qa.manager->setOverlayScale(1.25);
    source.qa.manager->setAutoDismissDelay(7.5);
    source.qa.manager->setAnimationStyle(QuickAccessAnimationStyle::scale);
    source.qa.swipeMode->setMode(QuickAccessTrackpadSwipeMode::natural);
    // No action is written as the word none, whereas the slot cleared below is written as an empty
    // string. The two spellings must not be mixed up on the way back.
    source.qa.swipeActions->setAction(QuickAccessSwipeDirection::right, std::nullopt);
    source.qa.actions->clearSlot(QuickAccessActionSlot::topLeading);
    source.qa.actions->setEnabled(QuickAccessActionKind::pinToScreen, false);
    // Written straight into the domain under its key, without going through a store.
    source.defaults.set(QStringLiteral("quickAccess.playSounds"), true);
    const QString first = source.exported();
    // Checks that the seeded values really appear in the text; otherwise two exports that both
    // left them out would still match. Key code 25 with cmd | shift, for example, must come out as
    // "9" with command and shift.
    for (const char* line : {"key = \"9\"\nmodifiers = [\"command\", \"shift\"]", "top_leading = \"\"",
                             "swipe_right_action = \"none\"", "text = \"\\\"\"", "disabled = [\"arrow\"]"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(line))) << line;

    // Built on its own domain and not given the default document first, so the exported text has
    // to carry the state by itself.
    RealDomain target;
    const auto result = target.import(first);
    // Stricter than checking for errors: a file the exporter wrote must import without an issue of
    // any kind.
    ASSERT_TRUE(result.issues.isEmpty()) << issues(result).toStdString();
    // Reading a few values from the stores shows that the import changed real state, which
    // comparing text cannot show by itself.
    EXPECT_EQ(target.keyboard.shortcut(GlobalShortcutKind::fullscreen), (ShortcutConfig{25, cmd | shift}));
    EXPECT_FALSE(target.keyboard.isEnabled());
    EXPECT_EQ(target.qa.manager->position(), QuickAccessPosition::topLeft);
    EXPECT_FALSE(target.qa.actions->action(QuickAccessActionSlot::topLeading));
    EXPECT_EQ(target.exported().toStdString(), first.toStdString());
}

} // namespace configuration_real_stores
