/*
 * Routes a chosen dock menu action to one call on the caller's DeepLinkTargets; it keeps no state,
 * and a value matching no case does nothing.
 */
#include "DockMenuDispatch.h"

#include "DeepLinkTargets.h"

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
        // Preferences is the one action that passes an argument, the tab to open.
        targets.openPreferencesWindow(PreferencesTab::general);
        break;
    }
}
