/*
 * Turns each deep-link call into a call on the object that owns the feature: the capture view
 * model for captures and recording, and shared managers for the editors, history, uploads and
 * preferences. The constructor also works the other way, giving the view model callbacks that open
 * the same windows, so a hot key and a link end in the same place. It installs the history panel
 * and the upload-history window before it registers the callbacks that toggle them. Recording
 * calls ask the view model for its coordinator each time and accept that there may be none.
 */
#include "CaptureDeepLinkTargets.h"

#include "VideoEditorWiring.h"

#include "AppStatusBarController.h"
#include "CloudUploadHistoryWiring.h"
#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Services/CombineImagesCoordinator.h"
#include "Features/Capture/RecordingCoordinating.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryWindowController.h"
#include "Features/Shortcuts/ShortcutOverlayContent.h"
#include "Features/Shortcuts/ShortcutOverlayManager.h"
#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "Features/Shortcuts/ShortcutOwners.h"
#include "HistoryPanelWiring.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "PreferencesPanes.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"

void CaptureDeepLinkTargets::captureFullscreen() {
    m_viewModel.captureFullscreen();
}
void CaptureDeepLinkTargets::captureArea() {
    m_viewModel.captureArea();
}
void CaptureDeepLinkTargets::captureRepeatArea() {
    m_viewModel.captureRepeatArea();
}
void CaptureDeepLinkTargets::captureApplication() {
    m_viewModel.captureApplication();
}
void CaptureDeepLinkTargets::captureActiveWindow() {
    m_viewModel.captureActiveWindow();
}
void CaptureDeepLinkTargets::captureAreaAnnotate() {
    m_viewModel.captureAreaAnnotate();
}
void CaptureDeepLinkTargets::captureScrolling() {
    m_viewModel.captureScrolling();
}
void CaptureDeepLinkTargets::captureOCR() {
    m_viewModel.captureOCR();
}
void CaptureDeepLinkTargets::captureSmartElement() {
    m_viewModel.captureSmartElement();
}
void CaptureDeepLinkTargets::captureObjectCutout() {
    m_viewModel.captureObjectCutout();
}
void CaptureDeepLinkTargets::startRecordingFlow() {
    m_viewModel.startRecordingFlow();
}
void CaptureDeepLinkTargets::startApplicationRecordingFlow() {
    m_viewModel.startApplicationRecordingFlow();
}

void CaptureDeepLinkTargets::openPreferencesWindow(std::optional<PreferencesTab> tab) {
    AppStatusBarController::shared().openPreferencesWindow(tab);
}

namespace {

// Lets the free functions below, which have no instance to work from, reach the view model. Null
// until a CaptureDeepLinkTargets is built, and replaced by each later one. Not owned, so the view
// model has to outlive use of the overlay.
ScreenCaptureViewModel* g_viewModel = nullptr;

// No view model or no coordinator counts as not recording. The overlay gets this as a function, so
// it sees the state at the time it asks.
bool isRecordingSessionActive() {
    RecordingCoordinating* recorder = g_viewModel ? g_viewModel->recordingCoordinator() : nullptr;
    return recorder && recorder->isActive();
}

// One overlay serves the hot key and the links, so a second request from either side acts on the
// one already built. `cheatSheetKeys` counts only on the first call, because the static
// initializer runs once.
void toggleShortcutOverlay(KeyEventMonitor* cheatSheetKeys) {
    // Static, so the capture-less lambda below can use it.
    static const ShortcutOwners* owners = &applicationShortcutOwners();
    // The callbacks read shortcuts, recording state and compositing when called, not when the
    // overlay is built, so later changes show up.
    static auto* overlay = new ShortcutOverlayManager(ShortcutOverlayManager::Dependencies{
        [] {
            return ShortcutOverlayContentBuilder::buildSections(KeyboardShortcutManager::shared(), *owners);
        },
        isRecordingSessionActive,
        [] { AppStatusBarController::shared().openPreferencesWindow(PreferencesTab::shortcuts); },
        cheatSheetKeys, [] { return WindowSystem::hasCompositingManager(); }});
    overlay->toggle();
}

} // namespace

CaptureDeepLinkTargets::CaptureDeepLinkTargets(ScreenCaptureViewModel& viewModel,
                                               KeyEventMonitor* cheatSheetKeys, KeyEventMonitor* historyKeys,
                                               KeyEventMonitor* cloudUploadsKeys)
    : m_viewModel(viewModel), m_cheatSheetKeys(cheatSheetKeys) {
    g_viewModel = &viewModel;
    // Captures the pointer rather than `this`, so the callback does not depend on this object
    // staying alive.
    m_viewModel.setShortcutListToggle([cheatSheetKeys] { toggleShortcutOverlay(cheatSheetKeys); });
    HistoryPanelWiring::install(historyKeys);
    m_viewModel.setHistoryToggle([] { HistoryPanelWiring::toggle(); });
    m_viewModel.setEmptyAnnotationOpener([] { AnnotateManager::shared().openEmptyAnnotation(); });
    m_viewModel.setEmptyVideoEditorOpener([] { VideoEditorWiring::manager().openEmptyEditor(); });
    // Publishes the shared controller that the next callback asks for, so it comes first.
    CloudUploadHistoryWiring::install(cloudUploadsKeys);
    m_viewModel.setCloudUploadsToggle(
        [] { return CloudUploadHistoryWindowController::shared().toggleWindow(); });
}

void CaptureDeepLinkTargets::toggleHistory() {
    HistoryPanelWiring::toggle();
}

bool CaptureDeepLinkTargets::toggleCloudUploads() {
    return CloudUploadHistoryWindowController::shared().toggleWindow();
}

// Passes the same monitor the hot key's callback holds, so it does not matter which of the two
// builds the overlay.
void CaptureDeepLinkTargets::toggleShortcutList() {
    toggleShortcutOverlay(m_cheatSheetKeys);
}

void CaptureDeepLinkTargets::openEmptyAnnotation() {
    AnnotateManager::shared().openEmptyAnnotation();
}

void CaptureDeepLinkTargets::openCombineImages(const QList<QUrl>& files) {
    AnnotateManager::shared().openCombineImages(files);
}

// The opener is set before the picker shows, so files picked there have a way into the annotation
// editor. Setting it again on each call is harmless, as it is the same function.
void CaptureDeepLinkTargets::presentCombinePicker() {
    auto& coordinator = CombineImagesCoordinator::shared();
    coordinator.setCombineOpener(
        [](const QList<QUrl>& urls) { AnnotateManager::shared().openCombineImages(urls); });
    coordinator.presentPicker();
}

// fromLocalFile keeps characters such as # in the file name: "/tmp/a#1.png" stays one path instead
// of gaining a fragment.
void CaptureDeepLinkTargets::openFileInAnnotation(const QString& path) {
    AnnotateManager::shared().openAnnotation(QUrl::fromLocalFile(path));
}

void CaptureDeepLinkTargets::openEmptyVideoEditor() {
    VideoEditorWiring::manager().openEmptyEditor();
}

void CaptureDeepLinkTargets::openFileInVideoEditor(const QString& path) {
    VideoEditorWiring::manager().openEditor(QUrl::fromLocalFile(path));
}

// Without a coordinator the default status answers: idle, zero seconds.
RecordingStatus CaptureDeepLinkTargets::recordingStatus() const {
    RecordingCoordinating* recorder = m_viewModel.recordingCoordinator();
    if (!recorder)
        return {};
    return RecordingStatus{recorder->recorderState(), recorder->elapsedSeconds()};
}

// The activity check is made here, so a stop request with nothing recording has no effect.
void CaptureDeepLinkTargets::stopRecordingFromStatusItem() {
    if (RecordingCoordinating* recorder = m_viewModel.recordingCoordinator();
        recorder && recorder->isActive())
        recorder->stopFromStatusItem();
}

void CaptureDeepLinkTargets::togglePauseRecording() {
    m_viewModel.togglePauseFromShortcut();
}

// Without a coordinator the ID is dropped; it is not kept here for a later recording.
void CaptureDeepLinkTargets::addRuntimeExcludedWindow(quint32 windowID) {
    if (RecordingCoordinating* recorder = m_viewModel.recordingCoordinator())
        recorder->addRuntimeExcludedWindow(windowID);
}

void CaptureDeepLinkTargets::removeRuntimeExcludedWindow(quint32 windowID) {
    if (RecordingCoordinating* recorder = m_viewModel.recordingCoordinator())
        recorder->removeRuntimeExcludedWindow(windowID);
}

// Only the outer optional tells whether a campaign waits. A result whose menuTitle is empty still
// means one is pending.
std::optional<PendingFeatureIntro> CaptureDeepLinkTargets::pendingFeatureIntro() const {
    const auto campaign = FeatureIntroManager::shared().getPendingCampaign();
    if (!campaign)
        return std::nullopt;
    return PendingFeatureIntro{campaign->menuTitle};
}

void CaptureDeepLinkTargets::showPendingFeatureIntro() {
    FeatureIntroManager::shared().showPendingCampaign();
}
