/*
 * Holds the stack as one list of items and keeps the rest of a card's state, such as its
 * countdown, holds and thumbnail generation, in tables keyed by item id. The stack view reaches it
 * through the QuickAccessCardHost interface. What it works with comes in through Dependencies; a
 * few parts can be supplied later by setters. Settings live in members that mirror the stored
 * values, and their setters are the way to change both together. setPlatformKeys() and
 * setEditorCollaborators() have to run before the first shared() call.
 */
#pragma once

#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessPanelControlling.h"
#include "Platform/Foundation/Setting.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "QuickAccessCollaborators.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FileManager;
class GlobalHotkeys;
class MediaFrameReader;
class QuickAccessActionConfigurationStore;
class QuickAccessActionShortcutStore;
class QuickAccessCountdownTimer;
class QuickAccessCountdownTimerClock;
class QuickAccessHoverShortcutRegistry;
class QuickAccessSwipeActionStore;
class QuickAccessTrackpadSwipeModeStore;
class RecordingMetadataStoring;
class SandboxFileAccessing;
class SoundManager;
class TempCaptureManager;
class UserDefaults;
struct CaptureHistoryRecord;

// The floating stack of capture cards: newest first, at most five, each counting down to its
// dismissal unless hovered, edited, uploading or pinned; the card actions; the thumbnails; the
// settings of the stack; the open-editor hot key. Main thread only.
class QuickAccessManager : public QuickAccessCardHost, public QuickAccessManaging {
    Q_OBJECT
public:
    // The raw pointers are borrowed: what they point to must outlive the manager, including
    // editorHotkeys, which the destructor still calls to release the key. The owned panel makes
    // the struct movable but not copyable.
    struct Dependencies {
        // Null: the standard defaults.
        UserDefaults* defaults = nullptr;
        // Required: it is used without a null check, already while the constructor loads the
        // settings.
        std::unique_ptr<QuickAccessPanelControlling> panel;
        QuickAccessCountdownTimerClock* clock = nullptr; // null: the continuous clock
        TempCaptureManager* tempCaptureManager = nullptr;
        RecordingMetadataStoring* recordingMetadata = nullptr; // null: a deleted video keeps its metadata
        SandboxFileAccessing* fileAccess = nullptr;
        QuickAccessHistory* history = nullptr;
        QuickAccessClipboard* clipboard = nullptr;
        FileManager* fileManager = nullptr;
        QuickAccessCollaborators* collaborators = nullptr; // null: the unbuilt stand-ins
        // Null: the shared store, as for shortcutStore below.
        QuickAccessActionConfigurationStore* actionConfiguration = nullptr;
        QuickAccessActionShortcutStore* shortcutStore = nullptr;
        QuickAccessSwipeActionStore* swipeActions = nullptr;    // null: the shared store
        QuickAccessTrackpadSwipeModeStore* swipeMode = nullptr; // null: the shared store
        QuickAccessCloudUploading* cloud = nullptr;             // null: no cloud storage for cards
        GlobalHotkeys* editorHotkeys = nullptr;                 // system-wide; null: no open-editor hot key
        GlobalHotkeys* hoverKeys = nullptr; // our windows' domain; null: no hover shortcuts
        SoundManager* sounds = nullptr;     // null: no sounds
        MediaFrameReader* frames = nullptr; // null: the FFmpeg reader
        std::function<void(const QString& message)> showToast;
        // The after-capture matrix's clipboard copy of a saved capture.
        std::function<void(CaptureType, const QUrl&)> copyEditedCapture;
        int thumbnailRetryDelayMs = 500;
        // The desktop's reduce-motion setting; absent: motion is not reduced.
        std::function<bool()> reduceMotion;
    };

    static inline const QString positionKey = QStringLiteral("floatingScreenshot.position");
    // With nothing stored the stack starts switched off, whatever m_isEnabled is initialised to.
    static constexpr Setting<bool> enabledSetting{"floatingScreenshot.enabled", false};
    // Taken from the setting, so setEnabled() writes the very key that loading reads.
    static inline const QString enabledKey = enabledSetting.name();
    static inline const QString autoDismissEnabledKey =
        QStringLiteral("floatingScreenshot.autoDismissEnabled");
    static inline const QString hideCardWhenWindowOpenKey =
        QStringLiteral("quickAccess.hideCardWhenWindowOpen");
    static inline const QString animationStyleKey = QStringLiteral("quickAccess.animationStyle");
    static inline const QString autoDismissDelayKey = QStringLiteral("floatingScreenshot.autoDismissDelay");
    static inline const QString overlayScaleKey = QStringLiteral("floatingScreenshot.overlayScale");
    static inline const QString dragDropEnabledKey = QStringLiteral("floatingScreenshot.dragDropEnabled");
    static inline const QString twoFingerSwipeKey =
        QStringLiteral("floatingScreenshot.twoFingerSwipeToDismissEnabled");
    static inline const QString swipeSensitivityKey = QStringLiteral("floatingScreenshot.swipeSensitivity");
    static inline const QString pauseCountdownOnHoverKey =
        QStringLiteral("floatingScreenshot.pauseCountdownOnHover");
    static inline const QString openEditorShortcutKey = QStringLiteral("quickAccess.openEditorShortcut");
    static inline const QString openEditorShortcutEnabledKey =
        QStringLiteral("quickAccess.openEditorShortcutEnabled");
    // The JSON null written when the shortcut is cleared. A missing key means the default shortcut
    // instead, so the two must stay distinguishable.
    static inline const QByteArray explicitEmptyShortcutData = QByteArrayLiteral("null");
    // Compared with the id of each hotkeyPressed() signal, so no other hot key on the same
    // GlobalHotkeys object may use it.
    static constexpr std::uint32_t editHotKeyID = 0x5A514145; // 'ZQAE'
    // Caps visiblePanelItemCount(). calculateMaxPanelSize() spells out its own 5 cards and 4 gaps,
    // so a change here has to be made there too.
    static constexpr int maxVisibleItems = 5;
    static constexpr double thumbnailSize = 200;
    static const ShortcutConfig defaultOpenEditorShortcut; // Command-Return

    explicit QuickAccessManager(Dependencies deps, QObject* parent = nullptr);
    // Defined in the .cpp, where the timer and registry types are complete; the unique_ptr members
    // cannot destroy types that are only forward-declared here.
    ~QuickAccessManager() override;
    static QuickAccessManager& shared();
    // The hot keys `shared()` uses, installed by the application's platform wiring before it is
    // first called: system-wide for the open-editor key, our windows' domain for the hover keys.
    static void setPlatformKeys(GlobalHotkeys* editorKeys, GlobalHotkeys* hoverKeys);
    // The editors and sidecars the shared stack hands cards to; set before its first use.
    static void setEditorCollaborators(QuickAccessCollaborators* editors);

    // Adding and pinning.
    QCoro::Task<std::optional<QuickAccessItem>> addScreenshot(QUrl url) override;
    QCoro::Task<std::optional<QuickAccessItem>> addVideo(QUrl url) override;
    // The record is passed by value, so the coroutine keeps its own copy across suspensions.
    // Callers need the full definition of CaptureHistoryRecord, which is only forward-declared
    // here.
    QCoro::Task<std::optional<QuickAccessItem>> restoreHistoryItem(CaptureHistoryRecord record);
    QCoro::Task<std::optional<QuickAccessItem>> pinScreenshot(QUrl url) override;
    void pinScreenshot(const QUuid& id) override;
    void togglePin(const QUuid& id) override;

    // Removing.
    void removeItem(const QUuid& id) override;
    // Another name for removeItem(), so it takes the id of a video as well.
    void removeScreenshot(const QUuid& id) { removeItem(id); }
    void dismissCard(const QUuid& id) override;
    void dismissAll();

    // Countdown holds.
    void pauseCountdown(const QUuid& id) override;
    void resumeCountdown(const QUuid& id) override;
    // Editing holds and activity holds are separate, each with its own set of ids, so a card can
    // be under both at once.
    void pauseCountdownForEditingItem(const QUuid& id);
    void resumeCountdownForEditingItem(const QUuid& id);
    void pauseCountdownForActivity(const QUuid& id) override;
    void resumeCountdownForActivity(const QUuid& id) override;
    bool isItemPausedByEditing(const QUuid& id) const;
    bool isItemCountdownHeld(const QUuid& id) const;

    // Windows, hover and captures.
    void setWindowOpen(const QUuid& id, bool isOpen);
    void setHoveredItem(const QUuid& id, bool hovering) override;
    void clearHoveredItem();
    // The id may name a card that has just left the stack; look it up before relying on it.
    std::optional<QUuid> hoveredItemID() const { return m_hoveredItemID; }
    void suspendForCapture();
    void resumeAfterCapture();

    // Card actions.
    void copyToClipboard(const QUuid& id) override;
    void saveItem(const QUuid& id) override;
    void openInFinder(const QUuid& id) override;
    void deleteItem(const QUuid& id) override;
    void setCloudURL(const QUuid& id, const QUrl& url, const QString& key) override;
    void markCloudStale(const QUuid& id);
    void openAnnotation(const QuickAccessItem& item) override;
    void openVideoEditor(const QuickAccessItem& item) override;
    void copyText(const QString& text) override;
    bool isTempFile(const QUrl& url) const override;
    // A reference into the manager, valid only as long as the manager lives.
    const QuickAccessCardEnvironment& cardEnvironment() const override { return m_cardEnvironment; }

    // Thumbnails.
    void updateItemThumbnail(const QUuid& id, const QImage& image);
    quint64 nextThumbnailGeneration(const QUuid& id);
    void updateItemThumbnail(const QUuid& id, const QImage& thumbnail,
                             const std::optional<QImage>& fullResImage, std::optional<quint64> generation);
    QCoro::Task<void> refreshItemThumbnail(QUuid id);

    // The stack and its state.
    const QList<QuickAccessItem>& items() const override { return m_items; }
    void setItems(QList<QuickAccessItem> items);
    // Returned by value: changing the result does not change the card in the stack.
    std::optional<QuickAccessItem> item(const QUuid& id) const;
    std::optional<QuickAccessItem> itemMatching(const QUrl& url) const;
    // Looks at m_dismissTimers only, so a retired timer does not count.
    bool hasCountdown(const QUuid& id) const { return m_dismissTimers.count(id) != 0; }
    // The timer stays owned by the manager, so the pointer must not be kept beyond the end of the
    // countdown.
    QuickAccessCountdownTimer* countdown(const QUuid& id) const;
    const QSet<QUuid>& editingItemIds() const { return m_editingItemIds; }
    const QSet<QUuid>& activityHoldItemIds() const { return m_activityHoldItemIds; }
    QuickAccessHoverShortcutRegistry& hoverShortcutRegistry() const { return *m_hoverShortcutRegistry; }
    QuickAccessPanelControlling& panelController() const { return *m_deps.panel; }
    // The capture services hand in what they own after the stack exists.
    void setTempCaptureManager(TempCaptureManager* manager);
    // Borrowed like the other dependencies, and replaces whatever store was set before.
    void setRecordingMetadata(RecordingMetadataStoring* store) { m_deps.recordingMetadata = store; }
    QString tempCaptureDirectory() const;
    void setEditedCaptureCopier(std::function<void(CaptureType, const QUrl&)> copier) {
        m_deps.copyEditedCapture = std::move(copier);
    }

    // Settings; every assignment stores the value and applies it.
    QuickAccessPosition position() const override { return m_position; }
    void setPosition(QuickAccessPosition position);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    bool autoDismissEnabled() const { return m_autoDismissEnabled; }
    void setAutoDismissEnabled(bool enabled);
    bool hideCardWhenWindowOpen() const override { return m_hideCardWhenWindowOpen; }
    void setHideCardWhenWindowOpen(bool hide);
    QuickAccessAnimationStyle animationStyle() const override { return m_animationStyle; }
    void setAnimationStyle(QuickAccessAnimationStyle style);
    double autoDismissDelay() const { return m_autoDismissDelay; }
    // In seconds. Countdowns already under way are not adjusted by the setter itself.
    void setAutoDismissDelay(double seconds);
    double overlayScale() const override { return m_overlayScale; }
    void setOverlayScale(double scale);
    bool dragDropEnabled() const override { return m_dragDropEnabled; }
    void setDragDropEnabled(bool enabled);
    bool twoFingerSwipeToDismissEnabled() const override { return m_twoFingerSwipeToDismissEnabled; }
    void setTwoFingerSwipeToDismissEnabled(bool enabled);
    double swipeSensitivity() const override { return m_swipeSensitivity; }
    void setSwipeSensitivity(double sensitivity);
    bool pauseCountdownOnHover() const override { return m_pauseCountdownOnHover; }
    void setPauseCountdownOnHover(bool pause);
    // Empty means the shortcut was cleared, not that the default applies.
    std::optional<ShortcutConfig> openEditorShortcut() const { return m_openEditorShortcut; }
    void setOpenEditorShortcut(const std::optional<ShortcutConfig>& shortcut);
    bool openEditorShortcutEnabled() const { return m_openEditorShortcutEnabled; }
    void setOpenEditorShortcutEnabled(bool enabled);
    // Tells whether the key is really held. It can be false with the setting on, for instance
    // before the panel is first shown or when the registration was refused.
    bool isEditHotKeyRegistered() const { return m_editHotKeyRegistered; }

    // True only when an editor was asked to open; the newest item decides between the video editor
    // and annotation.
    bool openEditorForNewestItem();
    // The largest size the column can need at the current scale, not the size of the cards
    // present.
    QSizeF calculateMaxPanelSize() const;
    // Between 0 and maxVisibleItems, leaving out cards hidden because their window is open.
    int visiblePanelItemCount() const;

Q_SIGNALS:
    // One of the stack's settings above changed, whoever changed it.
    void settingsChanged();

private:
    QCoro::Task<std::optional<QuickAccessItem>> addCapture(QUrl url, bool video);
    void loadSettings();
    void loadOpenEditorShortcut();
    void refreshPanelInteractionMetrics();
    void itemsDidChange();
    void showPanel();
    void showPanelIfNeeded();
    void hidePanel();
    void installEditHotKeyIfNeeded();
    void removeEditHotKey();
    // Runs from the hover registry's callback and acts on the hovered card, provided the action is
    // enabled.
    void handleCardShortcut(QuickAccessActionKind action);
    void trimAndInsert(const QuickAccessItem& item, const QString& trimMessage);
    void cancelDismissTimer(const QUuid& id);
    // Takes the timer over, so the caller's pointer is empty afterwards.
    void retireTimer(std::unique_ptr<QuickAccessCountdownTimer> timer);
    void startDismissTimer(const QUuid& id);
    void removeFromItems(const QUuid& id);
    void setPinState(const QUuid& id, bool isPinned, bool closePinWindow);
    void handlePinWindowClosed(const QUuid& id);
    void scheduleDismissCleanup(const QUrl& url, bool isTempFile);
    void invalidateHoverIfItemGone();
    // The index holds only until m_items changes; after a suspension or a callback it has to be
    // found again from the id.
    void replaceThumbnail(qsizetype index, const QImage& thumbnail);
    void scheduleThumbnailRetry(const QUuid& id, const QUrl& url);
    // Both arguments are copies, since the coroutine may resume long after its caller has
    // returned.
    QCoro::Task<void> runThumbnailRetry(QUuid id, QUrl url);
    std::optional<QUrl> saveToExport(const QUrl& url);
    // Negative when the stack has no such item, so test the result before indexing.
    qsizetype indexOf(const QUuid& id) const;
    // Writes a setting unless m_loading is set. The open-editor shortcut is the exception and is
    // written directly by its setter.
    void store(const QString& key, const QVariant& value);

    // Declared first and therefore destroyed last, so the panel it owns outlives the timers and
    // the hover registry.
    Dependencies m_deps;
    // Filled in by the constructor with copies of the pointers in m_deps; replacing a pointer
    // there later does not reach the cards through this.
    QuickAccessCardEnvironment m_cardEnvironment;
    // Newest first: openEditorForNewestItem() relies on first() being the latest capture.
    QList<QuickAccessItem> m_items;
    std::optional<QUuid> m_hoveredItemID;
    // One timer per card at most, owned here; erasing an entry destroys its timer.
    std::map<QUuid, std::unique_ptr<QuickAccessCountdownTimer>> m_dismissTimers;
    // Owned apart from the map, so an id can get a new timer while its former one still exists.
    // The destructor clears both containers.
    std::vector<std::unique_ptr<QuickAccessCountdownTimer>> m_retiredTimers;
    // A set and not a counter: adding an id twice leaves one entry, and a single removal clears
    // it. The same goes for the activity holds below.
    QSet<QUuid> m_editingItemIds;
    QSet<QUuid> m_activityHoldItemIds;
    std::unique_ptr<QuickAccessHoverShortcutRegistry> m_hoverShortcutRegistry;
    // Keyed by item id, so the number of one card says nothing about another; QHash::value() gives
    // 0 for an id without an entry.
    QHash<QUuid, quint64> m_thumbnailSaveGenerations;

    // Stays in force when the stored corner is missing or unknown.
    QuickAccessPosition m_position = QuickAccessPosition::bottomRight;
    // Replaced during construction, because loadSettings() assigns this one unconditionally.
    bool m_isEnabled = true;
    bool m_autoDismissEnabled = true;
    bool m_hideCardWhenWindowOpen = true;
    QuickAccessAnimationStyle m_animationStyle = QuickAccessAnimationStyle::slide;
    // Seconds. loadSettings() repeats this value as its fallback, and the same holds for the scale
    // and the sensitivity, so change both places together.
    double m_autoDismissDelay = 10.0;
    double m_overlayScale = 1.0;
    bool m_dragDropEnabled = true;
    bool m_twoFingerSwipeToDismissEnabled = true;
    double m_swipeSensitivity = 1.0;
    bool m_pauseCountdownOnHover = true;
    // Empty until loadOpenEditorShortcut() runs, and afterwards only if the shortcut was cleared.
    std::optional<ShortcutConfig> m_openEditorShortcut;
    bool m_openEditorShortcutEnabled = false;
    // Mirrors the state of the hot-key service: it prevents a second registration and a release of
    // a key that is not held.
    bool m_editHotKeyRegistered = false;
    // True only inside loadSettings(). It silences store() and the position log, while the setters
    // still send their signals and update the panel.
    bool m_loading = false;
};
