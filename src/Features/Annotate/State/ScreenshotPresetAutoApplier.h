#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"
#include "Services/Annotation/AnnotationCanvasEffects.h"
#include "Services/Capture/PostCaptureCollaborators.h"

class AnnotateCanvasPresetStore;
class SandboxFileAccessing;

// Frames every new screenshot file with the default canvas preset as the first after-capture
// step: the file is rewritten with the framed image, and the session handed back keeps the
// unframed capture as its original with the preset as editable canvas effects. Main thread.
class ScreenshotPresetAutoApplier : public ScreenshotPresetAutoApplying {
public:
    ScreenshotPresetAutoApplier(AnnotateCanvasPresetStore& presetStore, SandboxFileAccessing& fileAccess);
    static ScreenshotPresetAutoApplier& shared();

    // A session only when the file was rewritten; otherwise the file is untouched.
    AnnotationSession applyDefaultPresetIfNeeded(const QUrl& url) override;

    static AnnotationCanvasEffects canvasEffects(const AnnotateCanvasPresetPayload& payload);
    // A canvas that leaves the image as it is.
    static AnnotateCanvasPresetPayload emptyCanvasPresetPayload();

private:
    AnnotateCanvasPresetStore& m_presetStore;
    SandboxFileAccessing& m_fileAccess;
};
