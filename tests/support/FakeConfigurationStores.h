/*
 * Keeps settings, shortcuts and recognition keys in public fields that a test presets and reads
 * back, while the code under test goes through the store interfaces. FakeConfigurationStores owns
 * the other three fakes and hands out pointers or references to its own members, so these are
 * valid only as long as it lives. Setters raise a counter in their own store, and allWrites adds
 * the four up, so an unchanged sum means that no counted call was made. Fields set directly by a
 * test are not counted. Some setters normalise what they are given, so a later read can differ
 * from the value written.
 */
#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationQuickAccessStores.h"
#include "Services/Configuration/ZelkConfigurationShortcutStores.h"
#include "Services/Configuration/ZelkConfigurationStores.h"
#include "Services/Security/OCRKeychainStoring.h"

#include <QMap>
#include <QSet>

#include <QStringList>

// Recognition keys in memory.
class FakeOCRKeychain : public OCRKeychainStoring {
public:
    QMap<QUuid, QString> keys;
    int writes = 0; // calls that change something
    // A missing key is a success that holds an empty optional, not an error.
    std::expected<std::optional<QString>, OCRKeychainError> readKey(const QUuid& id) override {
        if (!keys.contains(id))
            return std::optional<QString>();
        return std::optional(keys.value(id));
    }
    std::expected<void, OCRKeychainError> saveKey(const QString& key, const QUuid& id) override {
        ++writes;
        keys.insert(id, key);
        return {};
    }
    // Counts as a write even when there is no key under this id.
    void deleteKey(const QUuid& id) override {
        ++writes;
        keys.remove(id);
    }
};

// The stack's settings as plain values, starting where a fresh installation does; the action
// configuration normalised as the real store does it.
class FakeQuickAccessStores : public ZelkConfigurationQuickAccessStores {
public:
    QMap<Setting, QVariant> values{{Setting::enabled, false},
                                   {Setting::position, QStringLiteral("bottomRight")},
                                   {Setting::autoDismiss, true},
                                   {Setting::autoDismissDelay, 10.0},
                                   {Setting::pauseCountdownOnHover, true},
                                   {Setting::overlayScale, 1.0},
                                   {Setting::dragDrop, true},
                                   {Setting::twoFingerSwipeToDismiss, true},
                                   {Setting::swipeSensitivity, 1.0},
                                   {Setting::trackpadSwipeMode, QStringLiteral("inverted")},
                                   {Setting::swipeLeftAction, QStringLiteral("dismiss")},
                                   {Setting::swipeRightAction, QStringLiteral("dismiss")},
                                   {Setting::hideCardWhenWindowOpen, true},
                                   {Setting::animationStyle, QStringLiteral("slide")}};
    // All seven actions start enabled, but there are only six slots, so pinToScreen starts without
    // one.
    ActionConfiguration actions{allActions(), allActions(), defaultSlots()};
    int applyCount = 0;
    int writes = 0; // calls that change something

    static QStringList allActions() {
        return {"copy", "saveOrOpen", "dismiss", "delete", "edit", "uploadToCloud", "pinToScreen"};
    }
    // The order matters: when two slots ask for the same action, the one listed first here gets
    // it.
    static QStringList slotOrder() {
        return {"centerTop", "centerBottom", "topTrailing", "topLeading", "bottomLeading", "bottomTrailing"};
    }
    static SlotAssignments defaultSlots() {
        return {{"centerTop", "copy"},      {"centerBottom", "saveOrOpen"},
                {"topTrailing", "dismiss"}, {"topLeading", "delete"},
                {"bottomLeading", "edit"},  {"bottomTrailing", "uploadToCloud"}};
    }

    // A setting missing from the map reads as an invalid QVariant.
    QVariant value(Setting setting) const override { return values.value(setting); }
    // The value is stored as given, with no check of its type or range.
    void setValue(Setting setting, const QVariant& value) override {
        ++writes;
        values.insert(setting, value);
    }
    ActionConfiguration actionConfiguration() const override { return actions; }
    // A missing argument leaves its part as it was, while an empty one is applied: an empty
    // enabled list turns every action off, and an empty slotAssignments clears all slots. The call
    // counts as one write even if all three are missing.
    void applyActionConfiguration(const std::optional<QStringList>& order,
                                  const std::optional<QStringList>& enabled,
                                  const std::optional<SlotAssignments>& slotAssignments) override {
        ++writes;
        ++applyCount;
        // Appending all actions and keeping first occurrences removes duplicates and fills gaps:
        // edit, copy, edit becomes edit, copy, saveOrOpen, dismiss, delete, uploadToCloud,
        // pinToScreen. Unknown names are kept where they stand.
        if (order) {
            QStringList normalized;
            for (const QString& action : *order + allActions())
                if (!normalized.contains(action))
                    normalized << action;
            actions.order = normalized;
        }
        // Duplicates go, but nothing is filled in as it is for the order: an action left out here
        // is off.
        if (enabled) {
            QStringList unique;
            for (const QString& action : *enabled)
                if (!unique.contains(action))
                    unique << action;
            actions.enabled = unique;
        }
        if (slotAssignments) {
            actions.slotAssignments.clear();
            QStringList used;
            // Walks the slots in their fixed order, not the map's. With copy given to both
            // topTrailing and centerTop, centerTop keeps it and topTrailing ends without an entry.
            // Slot names outside slotOrder are dropped.
            for (const QString& slot : slotOrder()) {
                const QString action = slotAssignments->value(slot);
                if (action.isEmpty() || used.contains(action))
                    continue;
                used << action;
                actions.slotAssignments.insert(slot, action);
            }
        }
    }
};

// Every shortcut as a plain value, starting where an import of the default document leaves them
// (a state the file can say, so an export of it imports back unchanged).
class FakeShortcutStores : public ZelkConfigurationShortcutStores {
public:
    bool globalEnabled = true;
    // The shortcut and its on/off state are kept apart: removing a shortcut leaves its switch
    // alone, and switching it off keeps the shortcut for later.
    QMap<GlobalShortcutKind, ShortcutConfig> globals{{GlobalShortcutKind::area, {0, 0x300}},
                                                     {GlobalShortcutKind::recording, {15, 0xA00}}};
    // Holds the kinds that are off, so a kind not in it counts as on even without a shortcut in
    // globals. A new enum case that allCases returns starts off here without a change to this
    // code.
    QSet<GlobalShortcutKind> globalsOff = [] {
        QSet<GlobalShortcutKind> off;
        for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
            if (kind != GlobalShortcutKind::area && kind != GlobalShortcutKind::recording)
                off.insert(kind);
        return off;
    }();
    bool openEditorEnabled = false;
    // Starts without a shortcut, and its switch above starts off.
    std::optional<ShortcutConfig> openEditor;
    bool cardEnabled = true;
    QMap<QString, ShortcutConfig> cards{{"copy", {8, 0x100}},        {"saveOrOpen", {1, 0x100}},
                                        {"dismiss", {13, 0x100}},    {"delete", {51, 0x100}},
                                        {"edit", {14, 0x100}},       {"uploadToCloud", {32, 0x100}},
                                        {"pinToScreen", {35, 0x100}}};
    QSet<QString> cardsOff;
    // Tools take a single character instead of a ShortcutConfig. Nothing here stops two tools from
    // sharing one.
    QMap<QString, QChar> tools{
        {"crop", 'c'},      {"selection", 'v'}, {"rectangle", 'r'}, {"filledRectangle", 'f'}, {"oval", 'o'},
        {"arrow", 'a'},     {"line", 'l'},      {"text", 't'},      {"highlighter", 'h'},     {"blur", 'b'},
        {"spotlight", 's'}, {"counter", 'n'},   {"watermark", 'w'}, {"pencil", 'p'}};
    QSet<QString> toolsOff;
    QMap<QString, ShortcutConfig> editor{{"copyAndClose", {8, 0x300}},
                                         {"toggleSidebar", {11, 0x100}},
                                         {"togglePin", {35, 0x1100}},
                                         {"cloudUpload", {32, 0x100}}};
    QSet<QString> editorOff;
    // Back at zero when each begin has met its end; above zero a batch was left open, below zero
    // there was an end too many.
    int openBatches = 0; // beginChanges without its endChanges
    // Counts the batches begun and is not lowered when one ends.
    int batches = 0;
    int writes = 0; // calls that change something

    // Begin and end each count as a write, so even an empty batch adds two. Setters take effect at
    // once, not when the batch ends.
    void beginChanges() override {
        ++writes;
        ++openBatches;
        ++batches;
    }
    void endChanges() override {
        ++writes;
        --openBatches;
    }
    bool globalShortcutsEnabled() const override { return globalEnabled; }
    void setGlobalShortcutsEnabled(bool on) override {
        ++writes;
        globalEnabled = on;
    }
    // Checks contains first, since value alone would return a default ShortcutConfig for a missing
    // kind, which a caller could not tell from a stored one.
    std::optional<ShortcutConfig> globalShortcut(GlobalShortcutKind kind) const override {
        return globals.contains(kind) ? std::optional(globals.value(kind)) : std::nullopt;
    }
    // Looks at the switch of this kind alone; globalEnabled does not enter into it, so a kind can
    // read as on while global shortcuts as a whole are off.
    bool isGlobalShortcutEnabled(GlobalShortcutKind kind) const override {
        return !globalsOff.contains(kind);
    }
    void setGlobalShortcut(GlobalShortcutKind kind, const std::optional<ShortcutConfig>& s) override {
        ++writes;
        // The casts to void give both branches the same type, as insert returns an iterator and
        // remove a count.
        s ? void(globals.insert(kind, *s)) : void(globals.remove(kind));
    }
    void setGlobalShortcutEnabled(bool on, GlobalShortcutKind kind) override {
        ++writes;
        // The set lists what is off, so switching on removes the kind. Doing it twice changes only
        // the write counter.
        on ? void(globalsOff.remove(kind)) : void(globalsOff.insert(kind));
    }
    bool openEditorShortcutEnabled() const override { return openEditorEnabled; }
    void setOpenEditorShortcutEnabled(bool on) override {
        ++writes;
        openEditorEnabled = on;
    }
    std::optional<ShortcutConfig> openEditorShortcut() const override { return openEditor; }
    void setOpenEditorShortcut(const std::optional<ShortcutConfig>& s) override {
        ++writes;
        openEditor = s;
    }
    bool cardActionShortcutsEnabled() const override { return cardEnabled; }
    void setCardActionShortcutsEnabled(bool on) override {
        ++writes;
        cardEnabled = on;
    }
    std::optional<ShortcutConfig> cardActionShortcut(const QString& a) const override {
        return cards.contains(a) ? std::optional(cards.value(a)) : std::nullopt;
    }
    // An action that neither map nor set knows reads as enabled, so this does not tell whether it
    // has a shortcut.
    bool isCardActionShortcutEnabled(const QString& a) const override { return !cardsOff.contains(a); }
    void setCardActionShortcut(const QString& a, const std::optional<ShortcutConfig>& s) override {
        ++writes;
        s ? void(cards.insert(a, *s)) : void(cards.remove(a));
    }
    void setCardActionShortcutEnabled(const QString& a, bool on) override {
        ++writes;
        on ? void(cardsOff.remove(a)) : void(cardsOff.insert(a));
    }
    std::optional<QChar> annotateToolShortcut(const QString& t) const override {
        return tools.contains(t) ? std::optional(tools.value(t)) : std::nullopt;
    }
    bool isAnnotateToolShortcutEnabled(const QString& t) const override { return !toolsOff.contains(t); }
    // An empty optional removes the character but leaves toolsOff alone, so a tool that was off
    // stays off when it gets a new one.
    void setAnnotateToolShortcut(const QString& t, std::optional<QChar> c) override {
        ++writes;
        c ? void(tools.insert(t, *c)) : void(tools.remove(t));
    }
    void setAnnotateToolShortcutEnabled(const QString& t, bool on) override {
        ++writes;
        on ? void(toolsOff.remove(t)) : void(toolsOff.insert(t));
    }
    std::optional<ShortcutConfig> annotateActionShortcut(const QString& a) const override {
        return editor.contains(a) ? std::optional(editor.value(a)) : std::nullopt;
    }
    bool isAnnotateActionShortcutEnabled(const QString& a) const override { return !editorOff.contains(a); }
    void setAnnotateActionShortcut(const QString& a, const std::optional<ShortcutConfig>& s) override {
        ++writes;
        s ? void(editor.insert(a, *s)) : void(editor.remove(a));
    }
    void setAnnotateActionShortcutEnabled(const QString& a, bool on) override {
        ++writes;
        on ? void(editorOff.remove(a)) : void(editorOff.insert(a));
    }
};

// The stores of the configuration file as plain fields, with a log of the calls made.
class FakeConfigurationStores : public ZelkConfigurationStores {
public:
    // Not owned: a test that sets it must keep the object alive for as long as exportLocationPath
    // may be called.
    UserDefaults* defaults = nullptr; // when set, "exportLocation" there wins, as in the real store
    QString version = QStringLiteral("2.3.0");
    // The marker lets a test tell that no language was selected from a selection with an empty
    // identifier.
    QString selectedLanguage = QStringLiteral("<unset>");
    std::optional<AppearanceMode> appearance;
    bool loginItem = false;
    QString exportLocation = QStringLiteral("/home/tester/Desktop/Zelk Rovozizoro");
    QString defaultExport = QStringLiteral("/home/tester/Desktop/Zelk Rovozizoro");
    bool checks = true;
    bool downloads = false;
    bool hasCustomIcon = false;
    QString iconStyle = QStringLiteral("default");
    // The first 17 of the 18 kinds, which leaves out checkForUpdates at the end. When a kind is
    // added, keep that one last and adjust the 17 both here and in applyMenuBarItems.
    QStringList order = allKinds().mid(0, 17);
    QStringList hidden;
    // Method names in call order, without arguments. The setters for update checks, downloads and
    // after-capture actions count as writes but are not logged.
    QStringList calls;
    int writes = 0; // calls that change something, of these stores alone
    QMap<std::pair<AfterCaptureAction, CaptureType>, bool> matrix; // sparse, as the real store
    FakeOCRKeychain ocrKeys;
    FakeQuickAccessStores quickAccess;
    FakeShortcutStores shortcuts;

    static QStringList allKinds() {
        return {QStringLiteral("captureArea"),         QStringLiteral("scrollingCapture"),
                QStringLiteral("captureOCR"),          QStringLiteral("captureAreaAnnotate"),
                QStringLiteral("captureApplication"),  QStringLiteral("captureFullscreen"),
                QStringLiteral("captureActiveWindow"), QStringLiteral("captureSmartElement"),
                QStringLiteral("captureObjectCutout"), QStringLiteral("recordScreen"),
                QStringLiteral("recordApplication"),   QStringLiteral("openAnnotate"),
                QStringLiteral("combineImages"),       QStringLiteral("editVideo"),
                QStringLiteral("cloudUploads"),        QStringLiteral("openHistory"),
                QStringLiteral("shortcutList"),        QStringLiteral("checkForUpdates")};
    }

    QString applicationVersion() const override { return version; }
    void selectLanguage(const QString& identifier) override {
        ++writes;
        selectedLanguage = identifier;
        calls << QStringLiteral("selectLanguage");
    }
    void setPreferredAppearance(AppearanceMode mode) override {
        ++writes;
        appearance = mode;
        calls << QStringLiteral("setPreferredAppearance");
    }
    // Changes no field; only the counter and the log show that it was called.
    void syncStatusItemVisibility() override {
        ++writes;
        calls << QStringLiteral("syncStatusItemVisibility");
    }
    bool isLoginItemEnabled() const override { return loginItem; }
    void setLoginItemEnabled(bool on) override {
        ++writes;
        loginItem = on;
        calls << QStringLiteral("setLoginItemEnabled");
    }
    QString exportLocationPath() override {
        // Looked up on each call, so a value stored later takes effect at once. The exportLocation
        // field counts only while nothing is stored, and even an empty stored string wins over it.
        if (defaults && defaults->hasStoredValue(QStringLiteral("exportLocation")))
            return defaults->string(QStringLiteral("exportLocation"));
        return exportLocation;
    }
    QString defaultExportDirectoryPath() const override { return defaultExport; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        ++writes;
        checks = on;
    }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override {
        ++writes;
        downloads = on;
    }
    QStringList menuBarIconStyles() const override {
        return {QStringLiteral("default"),  QStringLiteral("cameraViewfinder"), QStringLiteral("cameraFill"),
                QStringLiteral("scissors"), QStringLiteral("photoOnRectangle"), QStringLiteral("custom")};
    }
    QStringList menuBarItemKinds() const override { return allKinds(); }
    QString menuBarIconStyle() const override { return iconStyle; }
    QStringList menuBarItemOrder() const override { return order; }
    QStringList menuBarHiddenItems() const override { return hidden; }
    void applyMenuBarIconStyle(const QString& style) override {
        ++writes;
        // Without a custom icon, a request for custom falls back to default. Other names are
        // stored without a check against menuBarIconStyles.
        iconStyle = style == QStringLiteral("custom") && !hasCustomIcon ? QStringLiteral("default") : style;
        calls << QStringLiteral("applyMenuBarIconStyle");
    }
    void applyMenuBarItems(const std::optional<QStringList>& newOrder,
                           const std::optional<QStringList>& newHidden) override {
        ++writes;
        if (newOrder) {
            // The store's normalisation: given items once, without checkForUpdates, then the rest.
            QStringList normalized;
            // Given shortcutList, checkForUpdates, shortcutList, this loop keeps a single
            // shortcutList, and the next one adds the other 16 kinds in their usual order. Unknown
            // names pass through.
            for (const QString& kind : *newOrder)
                if (kind != QStringLiteral("checkForUpdates") && !normalized.contains(kind))
                    normalized << kind;
            for (const QString& kind : allKinds().mid(0, 17))
                if (!normalized.contains(kind))
                    normalized << kind;
            order = normalized;
        }
        // Unlike the order, the hidden items are stored as given, duplicates included.
        if (newHidden)
            hidden = *newHidden;
        calls << QStringLiteral("applyMenuBarItems");
    }
    std::optional<bool> afterCaptureAction(AfterCaptureAction action, CaptureType type) const override {
        // A missing cell gives nullopt, which callers can tell apart from a stored false.
        const auto cell = matrix.constFind({action, type});
        return cell == matrix.cend() ? std::nullopt : std::optional(*cell);
    }
    void setAfterCaptureAction(AfterCaptureAction action, CaptureType type, bool enabled) override {
        ++writes;
        // A pair that canEnableAfterCaptureAction rejects is stored as false rather than skipped,
        // so it then reads as false and not as unset.
        matrix.insert({action, type}, enabled && canEnableAfterCaptureAction(action, type));
    }
    OCRKeychainStoring* ocrKeychainStore() override { return &ocrKeys; }
    ZelkConfigurationQuickAccessStores& quickAccessStores() override { return quickAccess; }
    ZelkConfigurationShortcutStores& shortcutStores() override { return shortcuts; }
    // Calls that change something, of these stores and those inside them.
    int allWrites() const { return writes + ocrKeys.writes + quickAccess.writes + shortcuts.writes; }
    // This call and the three below are only logged; they do not raise writes, so look for them in
    // calls and not in allWrites.
    void refreshShortcutRegistration() override { calls << QStringLiteral("refreshShortcutRegistration"); }
    void reloadCloudState() override { calls << QStringLiteral("reloadCloudState"); }
    void reloadCustomOCRModels() override { calls << QStringLiteral("reloadCustomOCRModels"); }
    void clearCloudConfiguration() override { calls << QStringLiteral("clearCloudConfiguration"); }
};
