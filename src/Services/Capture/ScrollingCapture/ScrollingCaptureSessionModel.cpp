/*
 * Supplies the localized text for each session message and builds the session model. The text is
 * looked up on every call and not stored.
 */
#include "ScrollingCaptureSessionModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/ScrollingCaptureStatus.h"
#include "Shared/Localization/Texts/Zizadirevo.h"

QString text(ScrollingCaptureMessage message) {
    namespace Z = L10n::Zizadirevo;
    // Every enumerator returns from its own case and there is no default, so a compiler can warn
    // when a new message lacks a text. A value outside the enum yields an empty string.
    switch (message) {
    case ScrollingCaptureMessage::scrollOrAutoscrollHint:
        return Z::scrollOrAutoscrollHint();
    case ScrollingCaptureMessage::reachedBottom:
        return Z::reachedBottom();
    case ScrollingCaptureMessage::scrollingTooFast:
        return Z::scrollingTooFast();
    case ScrollingCaptureMessage::maximumSizeReached:
        return Z::maximumSizeReached();
    case ScrollingCaptureMessage::scrollVertically:
        return Z::scrollVertically();
    case ScrollingCaptureMessage::unableToRecognize:
        return Z::unableToRecognize();
    case ScrollingCaptureMessage::unableToScrollshot:
        return Z::unableToScrollshot();
    case ScrollingCaptureMessage::accessibilityRequired:
        return L10n::ScrollingCaptureStatus::autoScrollNeedsAccessibility();
    }
    return {};
}

// Normalizing turns a rectangle dragged backwards into one of positive size: x 100 with width -40
// becomes x 60 with width 40.
ScrollingCaptureSessionModel::ScrollingCaptureSessionModel(const QRectF& rect, QObject* parent)
    : QObject(parent), selectedRect(rect.normalized()) {}
