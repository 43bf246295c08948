/*
 * Maps a dock menu action to its string form and carries an action out by calling one method on
 * the targets it is given.
 */
#include "DockMenuAction.h"

#include "DeepLinkTargets.h"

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
        // The string differs from the enumerator's name here, so it cannot be derived from the
        // name as "capture-area" can from captureArea.
        return QStringLiteral("settings");
    }
    // Reached only by a value outside the listed cases; the caller then gets a null string.
    return {};
}

void performDockMenuAction(DockMenuAction action, DeepLinkTargets& targets) {
    switch (action) {
    case DockMenuAction::captureArea:
        targets.captureArea();
        break;
    case DockMenuAction::scrollingCapture:
        targets.captureScrolling();
        break;
    case DockMenuAction::recordScreen:
        targets.startRecordingFlow();
        break;
    case DockMenuAction::imageToText:
        targets.captureOCR();
        break;
    case DockMenuAction::preferences:
        targets.openPreferencesWindow(PreferencesTab::general);
        break;
    }
}
