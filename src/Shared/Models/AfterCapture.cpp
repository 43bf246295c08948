/*
 * Maps capture types and after-capture actions to two kinds of name: toRaw() gives fixed
 * identifiers, while displayName() takes its text from the localization accessors, so only the
 * latter depends on the language.
 */
#include "AfterCapture.h"

#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/AfterCapture.h"
#include "Shared/Localization/Texts/CaptureKind.h"

QString toRaw(CaptureType type) {
    switch (type) {
    case CaptureType::screenshot:
        return QStringLiteral("screenshot");
    case CaptureType::recording:
        return QStringLiteral("recording");
    }
    // Reached only by a value outside the enumerators, which gives a null string. Without a
    // default case, compilers can warn when a new enumerator is left out.
    return {};
}

QString toRaw(AfterCaptureAction action) {
    switch (action) {
    case AfterCaptureAction::showQuickAccess:
        return QStringLiteral("showQuickAccess");
    case AfterCaptureAction::copyFile:
        return QStringLiteral("copyFile");
    case AfterCaptureAction::save:
        return QStringLiteral("save");
    case AfterCaptureAction::openAnnotate:
        return QStringLiteral("openAnnotate");
    }
    return {};
}

QString displayName(CaptureType type) {
    // Any value other than screenshot reads as a recording, so a third type would need its own
    // branch.
    return type == CaptureType::screenshot ? L10n::CaptureKind::screenshot() : L10n::CaptureKind::recording();
}

QString displayName(AfterCaptureAction action) {
    switch (action) {
    case AfterCaptureAction::showQuickAccess:
        return L10n::Actions::showQuickAccessOverlay();
    case AfterCaptureAction::copyFile:
        return L10n::AfterCapture::copyFileAction();
    case AfterCaptureAction::save:
        return L10n::AfterCapture::saveAction();
    case AfterCaptureAction::openAnnotate:
        return L10n::AfterCapture::openAnnotateAction();
    }
    return {};
}
