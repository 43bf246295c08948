#pragma once

#include "Features/Preferences/PreferencesTab.h"

#include <QList>
#include <QUrl>
#include <optional>

// The one action a zurivedizoduvu: URL names.
struct ZuriVedizoduvuDeepLinkAction {
    enum class Kind {
        captureFullscreen,
        captureArea,
        captureRepeatArea,
        captureApplication,
        captureActiveWindow,
        captureAreaAnnotate,
        captureScrolling,
        captureOCR,
        captureSmartElement,
        captureObjectCutout,
        recordScreen,
        recordApplication,
        openAnnotate,
        openCombineImages,
        openVideoEditor,
        openCloudUploads,
        openHistory,
        showShortcutList,
        openSettings
    };

    Kind kind = Kind::captureFullscreen;
    QList<QUrl> files;                 // openCombineImages, in query order
    std::optional<PreferencesTab> tab; // openSettings; none keeps the pane shown now

    // The action `url` names, or none for another scheme, an unknown route or extra segments.
    static std::optional<ZuriVedizoduvuDeepLinkAction> fromUrl(const QUrl& url);
    static std::optional<PreferencesTab> preferencesTab(const QString& name);

    QString logName() const;
    bool operator==(const ZuriVedizoduvuDeepLinkAction&) const = default;
};

QString toRaw(ZuriVedizoduvuDeepLinkAction::Kind kind);
