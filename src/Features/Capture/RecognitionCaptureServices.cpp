/*
 * Connects the recognition flows to the application's shared services. Completion fills only
 * members that are still empty, so a caller's own functions survive and a second call changes
 * nothing. The defaults look their service up when they are called, not when they are filled in.
 * The tray icon is reached through two process-wide functions that the defaults read at each call,
 * so it may be registered before or after a set of services is completed.
 */
#include "RecognitionCaptureServices.h"

#include "Features/Capture/OCRLinkPromptManager.h"
#include "Features/Capture/OCRResultNotifier.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Media/Cutout/ForegroundCutoutService.h"
#include "Services/Media/OCR/OCRService.h"
#include "Services/Media/QRCodeService.h"
#include "Shared/Localization/AppLanguageManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Returned by reference so that the setter can replace the function in place; it stays empty until
// then.
std::function<bool()>& sharedStatusItemVisible() {
    static std::function<bool()> f;
    return f;
}
std::function<void(bool)>& sharedSetProcessing() {
    static std::function<void(bool)> f;
    return f;
}

} // namespace

void RecognitionCaptureServices::setSharedStatusItem(std::function<bool()> isVisible,
                                                     std::function<void(bool)> setProcessing) {
    sharedStatusItemVisible() = std::move(isVisible);
    sharedSetProcessing() = std::move(setProcessing);
}

void RecognitionCaptureServices::completeWithSystemServices() {
    if (!recognizeText)
        recognizeText = [](OCRRequest request) { return OCRService::shared().recognize(std::move(request)); };
    if (!detectQRCodes)
        detectQRCodes = [](QImage image) { return QRCodeService::shared().detect(std::move(image)); };
    // Asked again at each call, so a language changed between two captures is picked up.
    if (!preferredLanguage)
        preferredLanguage = [] { return AppLanguageManager::shared().activeOCRLanguageIdentifier(); };
    if (!extractForeground)
        extractForeground = [](QImage image) {
            return ForegroundCutoutService::shared().extractForegroundResult(std::move(image));
        };
    // The first test asks whether a function was registered, the second calls it; calling an empty
    // one would throw. With none registered the icon counts as not visible.
    if (!isStatusItemVisible)
        isStatusItemVisible = [] { return sharedStatusItemVisible() && sharedStatusItemVisible()(); };
    if (!setProcessing)
        setProcessing = [](bool on) {
            if (sharedSetProcessing())
                sharedSetProcessing()(on);
        };
    if (!copyText)
        copyText = [](const QString& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            // The clipboard takes ownership of this object in setMimeData, so it must not be
            // deleted here.
            auto* data = new QMimeData;
            data->setText(text);
            clipboard->setMimeData(data);
        };
    if (!report)
        report = [](const OCRCaptureOutcome& outcome) { OCRResultNotifier::shared().report(outcome); };
    // Same store and same test as the shared notifier behind the default report, so the flow can
    // tell when the notifier will stay silent about a copied text and a toast of its own is
    // needed.
    if (!successNotificationsEnabled)
        successNotificationsEnabled = [] { return OCRResultNotifier::isEnabled(UserDefaults::standard()); };
    if (!showLinks)
        showLinks = [](const QList<QUrl>& links) { OCRLinkPromptManager::shared().show(links); };
    if (!playSound)
        playSound = [](QuickAccessSound sound) { QuickAccessSounds::play(sound, false); };
    if (!showToast)
        showToast = [](const QString& message, AppToastStyle style, AppToastPosition position,
                       std::optional<double> duration, AppToastVariant variant, AppToastIconMode icon) {
            return AppToastManager::shared().show(message, style, position, duration, variant, icon);
        };
    // The callback has no position parameter; nullopt goes in its place, since an update leaves
    // the toast where it is.
    if (!updateToast)
        updateToast = [](const AppToastHandle& handle, const QString& message, AppToastStyle style,
                         std::optional<double> duration, AppToastVariant variant, AppToastIconMode icon) {
            AppToastManager::shared().update(handle, message, style, std::nullopt, duration, variant, icon);
        };
    if (!dismissToast)
        dismissToast = [](const AppToastHandle& handle) { AppToastManager::shared().dismiss(handle); };
}
