#include "AfterCapture.h"

QString toRaw(CaptureType type) {
    switch (type) {
    case CaptureType::screenshot: return QStringLiteral("screenshot");
    case CaptureType::recording: return QStringLiteral("recording");
    }
    return {};
}

QString toRaw(AfterCaptureAction action) {
    switch (action) {
    case AfterCaptureAction::showQuickAccess: return QStringLiteral("showQuickAccess");
    case AfterCaptureAction::copyFile: return QStringLiteral("copyFile");
    case AfterCaptureAction::save: return QStringLiteral("save");
    case AfterCaptureAction::openAnnotate: return QStringLiteral("openAnnotate");
    }
    return {};
}
