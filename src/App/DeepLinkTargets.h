#pragma once

#include "Features/Preferences/PreferencesTab.h"
#include "Services/Capture/RecordingState.h"

#include <QList>
#include <QUrl>
#include <optional>

struct RecordingStatus {
    RecordingState state = RecordingState::idle;
    qint64 elapsedSeconds = 0;
    // Minutes and seconds, each at least two digits: "01:05", "125:00".
    QString formattedDuration() const;
    bool isActive() const { return state == RecordingState::recording || state == RecordingState::paused; }
};

// A configured shortcut as a menu can show it: the stored modifier bits (command 0x100, shift
// 0x200, option 0x800, control 0x1000) and the key equivalent, none for a key a menu cannot show.
struct MenuShortcut {
    std::optional<QString> keyEquivalent;
    quint32 modifiers = 0;
};

// The single key that starts an application capture inside the area or recording overlay.
struct OverlayMenuShortcut {
    bool isIndependent = false;       // it has modifiers and works on its own
    MenuShortcut independentShortcut; // the key itself, for an independent one
    QString inlineDisplay;            // the key's name as the menu title shows it ("A")
};

// A feature-introduction campaign waiting to be shown.
struct PendingFeatureIntro {
    std::optional<QString> menuTitle;
};

// The owners that URL requests, the status menu and the desktop actions reach, and the state the
// status menu shows. The application wires the real ones; features that are not built yet are
// answered by UnbuiltDeepLinkTargets.
class DeepLinkTargets {
public:
    virtual ~DeepLinkTargets() = default;

    virtual void captureFullscreen() = 0;
    virtual void captureArea() = 0;
    virtual void captureRepeatArea() = 0;
    virtual void captureApplication() = 0;
    virtual void captureActiveWindow() = 0;
    virtual void captureAreaAnnotate() = 0;
    virtual void captureScrolling() = 0;
    virtual void captureOCR() = 0;
    virtual void captureSmartElement() = 0;
    virtual void captureObjectCutout() = 0;
    virtual void startRecordingFlow() = 0;
    virtual void startApplicationRecordingFlow() = 0;
    virtual void openEmptyAnnotation() = 0;
    virtual void openCombineImages(const QList<QUrl>& files) = 0;
    virtual void presentCombinePicker() = 0;
    virtual void openEmptyVideoEditor() = 0;
    // True when the upload list is now shown.
    virtual bool toggleCloudUploads() = 0;
    virtual void toggleHistory() = 0;
    virtual void toggleShortcutList() = 0;
    virtual void openPreferencesWindow(std::optional<PreferencesTab> tab) = 0;
    virtual void activateApplication() = 0;
    // A file opened with the application: a movie or GIF goes to the video editor, anything else to
    // the annotation editor.
    virtual void openFileInAnnotation(const QString& path) = 0;
    virtual void openFileInVideoEditor(const QString& path) = 0;

    // Recording control.
    virtual RecordingStatus recordingStatus() const = 0;
    virtual void stopRecordingFromStatusItem() = 0;
    virtual void togglePauseRecording() = 0;
    // Keeps a window of ours out of the running recording; ignored while the recorder is idle.
    virtual void addRuntimeExcludedWindow(quint32 windowID) = 0;
    virtual void removeRuntimeExcludedWindow(quint32 windowID) = 0;

    // Capture state and permission.
    virtual bool hasScreenCapturePermission() const = 0;
    virtual void requestScreenCapturePermission() = 0;
    virtual bool isScrollingCaptureActive() const = 0;
    virtual bool isCloudConfigured() const = 0;
    // Makes the selection overlay windows ahead of the first capture.
    virtual void prepareAreaSelectionWindows() = 0;

    // Global shortcuts, by the raw value of their kind ("area", "videoEditor").
    virtual bool isShortcutEnabled(const QString& kind) const = 0;
    // None when the user cleared the shortcut.
    virtual std::optional<MenuShortcut> shortcut(const QString& kind) const = 0;
    // The overlay key of application capture (`recording` false) or application recording.
    virtual std::optional<OverlayMenuShortcut> applicationCaptureOverlayShortcut(bool recording) const = 0;

    // Feature introduction.
    virtual std::optional<PendingFeatureIntro> pendingFeatureIntro() const = 0;
    // Shows the pending campaign, when there still is one.
    virtual void showPendingFeatureIntro() = 0;
};

// Logs that the requested feature is not part of this build and does nothing else.
class UnbuiltDeepLinkTargets : public DeepLinkTargets {
public:
    void captureFullscreen() override { unbuilt("captureFullscreen"); }
    void captureArea() override { unbuilt("captureArea"); }
    void captureRepeatArea() override { unbuilt("captureRepeatArea"); }
    void captureApplication() override { unbuilt("captureApplication"); }
    void captureActiveWindow() override { unbuilt("captureActiveWindow"); }
    void captureAreaAnnotate() override { unbuilt("captureAreaAnnotate"); }
    void captureScrolling() override { unbuilt("captureScrolling"); }
    void captureOCR() override { unbuilt("captureOCR"); }
    void captureSmartElement() override { unbuilt("captureSmartElement"); }
    void captureObjectCutout() override { unbuilt("captureObjectCutout"); }
    void startRecordingFlow() override { unbuilt("startRecordingFlow"); }
    void startApplicationRecordingFlow() override { unbuilt("startApplicationRecordingFlow"); }
    void openEmptyAnnotation() override { unbuilt("openEmptyAnnotation"); }
    void openCombineImages(const QList<QUrl>&) override { unbuilt("openCombineImages"); }
    void presentCombinePicker() override { unbuilt("presentCombinePicker"); }
    void openEmptyVideoEditor() override { unbuilt("openEmptyVideoEditor"); }
    bool toggleCloudUploads() override {
        unbuilt("toggleCloudUploads");
        return false;
    }
    void toggleHistory() override { unbuilt("toggleHistory"); }
    void toggleShortcutList() override { unbuilt("toggleShortcutList"); }
    void openPreferencesWindow(std::optional<PreferencesTab>) override { unbuilt("openPreferencesWindow"); }
    void activateApplication() override {}
    void openFileInAnnotation(const QString&) override { unbuilt("openFileInAnnotation"); }
    void openFileInVideoEditor(const QString&) override { unbuilt("openFileInVideoEditor"); }

    RecordingStatus recordingStatus() const override { return {}; }
    void stopRecordingFromStatusItem() override { unbuilt("stopRecording"); }
    void togglePauseRecording() override { unbuilt("togglePauseRecording"); }
    void addRuntimeExcludedWindow(quint32) override {}
    void removeRuntimeExcludedWindow(quint32) override {}
    // Answered by the X server itself, as the capture engine will.
    bool hasScreenCapturePermission() const override;
    void requestScreenCapturePermission() override { unbuilt("requestPermission"); }
    bool isScrollingCaptureActive() const override { return false; }
    bool isCloudConfigured() const override { return false; }
    void prepareAreaSelectionWindows() override {}
    bool isShortcutEnabled(const QString&) const override { return true; }
    std::optional<MenuShortcut> shortcut(const QString&) const override { return std::nullopt; }
    std::optional<OverlayMenuShortcut> applicationCaptureOverlayShortcut(bool) const override {
        return std::nullopt;
    }
    std::optional<PendingFeatureIntro> pendingFeatureIntro() const override { return std::nullopt; }
    void showPendingFeatureIntro() override {}

protected:
    static void unbuilt(const char* feature);
};
