#include "AnnotateEditorWiring.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateEditorServices.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/QuickAccess/Managers/QuickAccessCollaborators.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "VideoEditorWiring.h"

namespace {

std::optional<AnnotationSessionData> value(const AnnotationSession& session) {
    return session ? std::optional(*session) : std::nullopt;
}

// What the after-capture pipeline hands the editor.
class PipelineAnnotate : public AnnotateManaging {
public:
    void saveSessionData(const AnnotationSession& session, const QUuid& itemID) override {
        if (session)
            AnnotateManager::shared().saveSessionData(*session, itemID);
    }
    void openAnnotation(const QuickAccessItem& item) override {
        AnnotateManager::shared().openAnnotation(item);
    }
    void openAnnotation(const QUrl& url, const AnnotationSession& session) override {
        AnnotateManager::shared().openAnnotation(url, value(session));
    }
};

// The stack's editors (its sidecars go through QuickAccessSessionSidecars); uploads stay with the
// stand-ins.
class QuickAccessEditors : public UnbuiltQuickAccessCollaborators {
public:
    void openAnnotation(const QuickAccessItem& item) override {
        AnnotateManager::shared().openAnnotation(item);
    }
    AnnotationSession sessionData(const QUuid& id) override {
        const auto session = AnnotateManager::shared().getSessionData(id);
        return session ? std::make_shared<const AnnotationSessionData>(*session) : nullptr;
    }
    void clearSessionData(const QUuid& id) override { AnnotateManager::shared().clearSessionData(id); }
    void openVideoEditor(const QuickAccessItem& item) override {
        VideoEditorWiring::manager().openEditor(item);
    }
};

} // namespace

namespace AnnotateEditorWiring {

void install() {
    static PipelineAnnotate pipeline;
    static QuickAccessEditors editors;
    CaptureServices::setAnnotateManager(&pipeline);
    QuickAccessManager::setEditorCollaborators(&editors);
    AnnotateEditorServices::setEditedCaptureCopier([](const QUrl& url) {
        CaptureServices::postCaptureActionHandler().copyEditedCaptureToClipboardIfEnabled(
            CaptureType::screenshot, url);
    });
    AnnotateEditorServices::setOtherEditorWindowsOpen(&VideoEditorWiring::hasOpenWindows);
}

} // namespace AnnotateEditorWiring
