#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Diagnostics/AppToastManager.h"

#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

// The cut-out and the text extraction and redaction scans: what is applied and what is running.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateImageTaskState {
public:
    SharedImage cutoutImage() const { return m_cutoutImage; }
    bool isCutoutApplied() const { return m_isCutoutApplied; }
    bool isCutoutProcessing() const { return m_isCutoutProcessing; }
    std::optional<QString> cutoutErrorMessage() const { return m_cutoutErrorMessage; }
    bool didCutoutAutoApplyCrop() const { return m_didCutoutAutoApplyCrop; }
    bool isOCRProcessing() const { return m_isOCRProcessing; }
    bool isSensitiveRedactionScanning() const { return m_isSensitiveRedactionScanning; }

protected:
    SharedImage m_cutoutImage;
    bool m_isCutoutApplied = false;
    bool m_isCutoutProcessing = false;
    bool m_isOCRProcessing = false;
    std::optional<QUuid> m_activeOCROperationID;
    std::optional<AppToastHandle> m_ocrToast;
    bool m_isSensitiveRedactionScanning = false;
    std::optional<QUuid> m_activeSensitiveRedactionOperationID;
    std::optional<AppToastHandle> m_sensitiveRedactionToast;
    std::optional<QString> m_cutoutErrorMessage;
    std::optional<QUuid> m_activeCutoutOperationID;
    bool m_didCutoutAutoApplyCrop = false;
    std::optional<QRectF> m_cutoutAutoAppliedCropRect;
};
