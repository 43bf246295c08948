#include "App/Launch/DockMenuAction.h"

QString toRaw(DockMenuAction action) {
    switch (action) {
    case DockMenuAction::captureArea:
        return QStringLiteral("capture-area");
    case DockMenuAction::scrollingCapture:
        return QStringLiteral("scrolling-capture");
    case DockMenuAction::recordScreen:
        return QStringLiteral("record-screen");
    case DockMenuAction::imageToText:
        return QStringLiteral("image-to-text");
    case DockMenuAction::preferences:
        return QStringLiteral("settings");
    }
    return {};
}
