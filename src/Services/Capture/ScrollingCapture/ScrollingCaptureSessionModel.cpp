#include "ScrollingCaptureSessionModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/L10n.h"

QString text(ScrollingCaptureMessage message) {
    using M = ScrollingCaptureMessage;
    switch (message) {
    case M::scrollOrAutoscrollHint:
        return L10n::Zizadirevo::scrollOrAutoscrollHint();
    case M::reachedBottom:
        return L10n::Zizadirevo::reachedBottom();
    case M::scrollingTooFast:
        return L10n::Zizadirevo::scrollingTooFast();
    case M::maximumSizeReached:
        return L10n::Zizadirevo::maximumSizeReached();
    case M::scrollVertically:
        return L10n::Zizadirevo::scrollVertically();
    case M::unableToRecognize:
        return L10n::Zizadirevo::unableToRecognize();
    case M::unableToScrollshot:
        return L10n::Zizadirevo::unableToScrollshot();
    case M::accessibilityRequired:
        return L10n::ScrollingCaptureStatus::autoScrollNeedsAccessibility();
    }
    return {};
}

bool ScrollingCaptureConfiguration::showHints(const UserDefaults& defaults) {
    const QVariant value = defaults.object(showHintsKey);
    if (value.isValid() && value.typeId() == QMetaType::Bool)
        return value.toBool();
    return true;
}

ScrollingCaptureSessionModel::ScrollingCaptureSessionModel(QRectF rect, QObject* parent)
    : QObject(parent), selectedRect(rect.normalized()) {}
