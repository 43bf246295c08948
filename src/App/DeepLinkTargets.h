#pragma once

#include "Features/Preferences/PreferencesTab.h"

#include <QList>
#include <QUrl>
#include <optional>

// The owners that URL requests reach. The application wires the real ones; features that are
// not built yet are answered by UnbuiltDeepLinkTargets.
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
    // A file opened with the application goes to the annotation editor.
    virtual void openFileInAnnotation(const QString& path) = 0;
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

protected:
    static void unbuilt(const char* feature);
};
