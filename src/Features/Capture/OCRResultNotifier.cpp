/*
 * Turns the end of a text capture into one message or none. The setting is read at every report:
 * when off, control goes straight to the toast fallback; when on, a task posts a notification and
 * falls back only if delivery comes back false. The constructor fills whichever dependencies are
 * empty, so the other methods call them without a check.
 */
#include "OCRResultNotifier.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Services/Notifications/OCRNotificationContent.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"

OCRResultNotifier::OCRResultNotifier(Dependencies deps) : m_deps(std::move(deps)) {
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.post)
        m_deps.post = [](QString title, QString body) {
            return SystemNotificationService::shared().post(std::move(title), std::move(body));
        };
    if (!m_deps.showToast)
        m_deps.showToast = [](const QString& message, AppToastStyle style) {
            AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, 2.5,
                                           AppToastVariant::regular, AppToastIconMode::symbol);
        };
}

OCRResultNotifier& OCRResultNotifier::shared() {
    // Built on first use with the defaults above and kept until the program exits, so a post still
    // waiting finds its notifier.
    static OCRResultNotifier notifier(Dependencies{});
    return notifier;
}

bool OCRResultNotifier::isEnabled(const UserDefaults& defaults) {
    return OCRSettings::successNotificationEnabled.readExactly(defaults);
}

void OCRResultNotifier::report(const OCRCaptureOutcome& outcome) {
    if (!isEnabled(*m_deps.defaults)) {
        showFallback(outcome, false);
        return;
    }
    post(outcome);
}

// Takes the outcome by value: the task may resume after report() has returned, when the caller's
// reference can be gone, and the fallback still reads it.
QCoro::Task<void> OCRResultNotifier::post(OCRCaptureOutcome outcome) {
    auto posting = m_deps.post(OCRNotificationContent::title(outcome), OCRNotificationContent::body(outcome));
    const bool delivered = co_await posting;
    if (!delivered)
        showFallback(outcome, true);
}

// The flag matters for a copied text alone: true means the notification was tried and not
// delivered, so a toast confirms the copy instead. Failed and NoText show theirs either way.
void OCRResultNotifier::showFallback(const OCRCaptureOutcome& outcome, bool notificationsEnabled) {
    if (const auto* copied = std::get_if<OCRCaptureOutcome::TextCopied>(&outcome.value)) {
        Q_UNUSED(copied);
        // With notifications off a copy is confirmed by the capture's own toast.
        if (notificationsEnabled)
            m_deps.showToast(L10n::Common::copiedToClipboard(), AppToastStyle::success);
    } else if (const auto* failed = std::get_if<OCRCaptureOutcome::Failed>(&outcome.value)) {
        m_deps.showToast(failed->errorDescription, AppToastStyle::error);
    } else if (const auto* noText = std::get_if<OCRCaptureOutcome::NoText>(&outcome.value)) {
        m_deps.showToast(noText->hasUnsupportedQRPayloads ? L10n::OCR::qrTextOnlyUnsupported()
                                                          : L10n::OCR::noTextFound(),
                         AppToastStyle::warning);
    }
}
