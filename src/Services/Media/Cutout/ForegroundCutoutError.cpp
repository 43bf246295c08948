/*
 * Picks the user-facing text for a failed cut-out by its kind; only cutoutFailed passes the
 * underlying description on.
 */
#include "ForegroundCutoutError.h"

#include "Shared/Localization/Texts/ForegroundCutout.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

QString ForegroundCutoutError::localizedDescription() const {
    switch (kind) {
    case Kind::cutoutFailed:
        return L10n::ForegroundCutout::cutoutFailed(underlyingDescription);
    case Kind::noSubjectDetected:
        return L10n::ForegroundCutout::noSubjectDetected();
    case Kind::imageConversionFailed:
        return L10n::ForegroundCutout::imageConversionFailed();
    // Cancellation borrows the screen capture text.
    case Kind::cancelled:
        return L10n::ScreenCapture::cancelled();
    }
    return {};
}
