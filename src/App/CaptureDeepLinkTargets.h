#pragma once

#include "DeepLinkTargets.h"

class KeyEventMonitor;
class ScreenCaptureViewModel;

// The URL routes and menus reach the capture modes through the capture view model and the
// annotation editor through its manager; the other owners stay unbuilt until their features exist.
class CaptureDeepLinkTargets : public UnbuiltDeepLinkTargets {
public:
    // `cheatSheetKeys` is the cheat sheet's own key monitor (stopping a shared one would stop the
    // hot keys' too); null: the cheat sheet does not see keys typed in other applications.
    // Also gives the view model's shortcut-list hot key the cheat sheet.
    // `historyKeys` and `cloudUploadsKeys` are the history panel's and the upload-history window's
    // own (Escape in other applications); may be null.
    CaptureDeepLinkTargets(ScreenCaptureViewModel& viewModel, KeyEventMonitor* cheatSheetKeys,
                           KeyEventMonitor* historyKeys = nullptr,
                           KeyEventMonitor* cloudUploadsKeys = nullptr);

    void captureFullscreen() override;
    void captureArea() override;
    void captureRepeatArea() override;
    void captureApplication() override;
    void captureActiveWindow() override;
    void captureAreaAnnotate() override;
    void captureScrolling() override;
    void captureOCR() override;
    void captureSmartElement() override;
    void captureObjectCutout() override;
    void startRecordingFlow() override;
    void startApplicationRecordingFlow() override;
    void toggleShortcutList() override;
    void toggleHistory() override;
    bool toggleCloudUploads() override;
    void openPreferencesWindow(std::optional<PreferencesTab> tab) override;
    void openEmptyAnnotation() override;
    void openCombineImages(const QList<QUrl>& files) override;
    void presentCombinePicker() override;
    void openFileInAnnotation(const QString& path) override;
    void openEmptyVideoEditor() override;
    void openFileInVideoEditor(const QString& path) override;

    RecordingStatus recordingStatus() const override;
    void stopRecordingFromStatusItem() override;
    void togglePauseRecording() override;
    void addRuntimeExcludedWindow(quint32 windowID) override;
    void removeRuntimeExcludedWindow(quint32 windowID) override;

    std::optional<PendingFeatureIntro> pendingFeatureIntro() const override;
    void showPendingFeatureIntro() override;

private:
    ScreenCaptureViewModel& m_viewModel;
    KeyEventMonitor* m_cheatSheetKeys;
};
