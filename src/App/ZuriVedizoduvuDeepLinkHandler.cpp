#include "ZuriVedizoduvuDeepLinkHandler.h"

#include "DeepLinkTargets.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Models/ApplicationSettings.h"
#include "ZuriVedizoduvuDeepLinkAction.h"

bool ZuriVedizoduvuDeepLinkHandler::isSchemeEnabled(const UserDefaults& defaults) {
    // Only a stored Boolean false disables the scheme; a text or an absent value does not.
    return ApplicationSettings::urlSchemeEnabled.readExactly(defaults);
}

void ZuriVedizoduvuDeepLinkHandler::handle(const QUrl& url) {
    using Kind = ZuriVedizoduvuDeepLinkAction::Kind;
    if (!isSchemeEnabled(m_defaults)) {
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Ignored deeplink because URL scheme is disabled in preferences"),
                LogContext{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
        return;
    }
    // A quit that is certain takes no more requests: what they would start could not finish.
    if (AppTermination::shared().isCertain()) {
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Ignored deeplink; the application is quitting"));
        return;
    }
    const auto action = ZuriVedizoduvuDeepLinkAction::fromUrl(url);
    if (!action) {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Ignored unsupported deeplink"),
                   LogContext{{QStringLiteral("scheme"), url.scheme()},
                              {QStringLiteral("host"), url.host()},
                              {QStringLiteral("path"), url.path()}});
        return;
    }
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Handling deeplink"),
            LogContext{{QStringLiteral("action"), action->logName()}});

    bool raise = false;
    switch (action->kind) {
    case Kind::captureFullscreen:
        m_targets.captureFullscreen();
        break;
    case Kind::captureArea:
        m_targets.captureArea();
        break;
    case Kind::captureRepeatArea:
        m_targets.captureRepeatArea();
        break;
    case Kind::captureApplication:
        m_targets.captureApplication();
        break;
    case Kind::captureActiveWindow:
        m_targets.captureActiveWindow();
        break;
    case Kind::captureAreaAnnotate:
        m_targets.captureAreaAnnotate();
        break;
    case Kind::captureScrolling:
        m_targets.captureScrolling();
        break;
    case Kind::captureOCR:
        m_targets.captureOCR();
        break;
    case Kind::captureSmartElement:
        m_targets.captureSmartElement();
        break;
    case Kind::captureObjectCutout:
        m_targets.captureObjectCutout();
        break;
    case Kind::recordScreen:
        m_targets.startRecordingFlow();
        break;
    case Kind::recordApplication:
        m_targets.startApplicationRecordingFlow();
        break;
    case Kind::openAnnotate:
        m_targets.openEmptyAnnotation();
        raise = true;
        break;
    case Kind::openCombineImages:
        if (action->files.size() >= 2)
            m_targets.openCombineImages(action->files);
        else
            m_targets.presentCombinePicker();
        raise = true;
        break;
    case Kind::openVideoEditor:
        m_targets.openEmptyVideoEditor();
        raise = true;
        break;
    case Kind::openCloudUploads:
        raise = m_targets.toggleCloudUploads();
        break;
    case Kind::openHistory:
        m_targets.toggleHistory();
        break;
    case Kind::showShortcutList:
        m_targets.toggleShortcutList();
        break;
    case Kind::openSettings:
        m_targets.openPreferencesWindow(action->tab);
        break;
    }
    if (raise)
        m_targets.activateApplication();
}
