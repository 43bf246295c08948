/*
 * Answers requests for pin windows, editors and uploads by logging the feature's name and doing
 * nothing else.
 */
#include "QuickAccessCollaborators.h"

UnbuiltQuickAccessCollaborators& UnbuiltQuickAccessCollaborators::shared() {
    // Built on the first call and kept until the program ends, so references handed out stay
    // valid.
    static UnbuiltQuickAccessCollaborators instance;
    return instance;
}

// Returns false and drops the callback uncalled, as no window exists to be closed.
bool UnbuiltQuickAccessCollaborators::showPinWindow(const QuickAccessItem&, std::function<void()>) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("quickAccess.pinWindow"));
    return false;
}

void UnbuiltQuickAccessCollaborators::openAnnotation(const QuickAccessItem&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("annotate.openAnnotation"));
}

void UnbuiltQuickAccessCollaborators::openVideoEditor(const QuickAccessItem&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("videoEditor.openEditor"));
}

void UnbuiltQuickAccessCollaborators::uploadToCloud(const QuickAccessItem&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("quickAccess.uploadToCloud"));
}
