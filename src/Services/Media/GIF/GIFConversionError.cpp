/*
 * Picks the user-facing text for a failed conversion by its kind, with cancellation sharing the
 * recording text.
 */
#include "GIFConversionError.h"

#include "Shared/Localization/Texts/GIF.h"
#include "Shared/Localization/Texts/Recording.h"

QString GIFConversionError::localizedDescription() const {
    switch (kind) {
    case Kind::invalidVideo:
        return L10n::GIF::invalidVideo();
    case Kind::noFrames:
        return L10n::GIF::noFramesFromVideo();
    case Kind::destinationCreationFailed:
        return L10n::GIF::cannotCreateOutputFile();
    case Kind::finalizationFailed:
        return L10n::GIF::finalizeFailed();
    case Kind::cancelled:
        return L10n::Recording::cancelled();
    // These two show `detail` unchanged, so whoever creates them must supply text fit for the
    // user.
    case Kind::readFailed:
    case Kind::writeFailed:
        return detail;
    }
    return {};
}
