#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Diagnostics/AppToastManager.h"

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// The cut-out and the text extraction and redaction scans: what is applied, what is running and
// the toast each run shows.
// A component of `AnnotateState`, which starts the runs and applies their results to the document.
// Each signal follows every write, also of an unchanged value; the cut-out's crop mark is shown
// nowhere and sends none.
class AnnotateImageTaskState : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        // The cut-out changed the image the analyses read.
        std::function<void()> cutoutImageChanged;
        // The image the text extraction and the redaction scan read now.
        std::function<SharedImage()> source;
    };
    explicit AnnotateImageTaskState(Callbacks callbacks, QObject* parent = nullptr);

    SharedImage cutoutImage() const { return m_cutoutImage; }
    bool isCutoutApplied() const { return m_isCutoutApplied; }
    bool isCutoutProcessing() const { return m_isCutoutProcessing; }
    std::optional<QString> cutoutErrorMessage() const { return m_cutoutErrorMessage; }
    bool didCutoutAutoApplyCrop() const { return m_autoCropMark.isApplied; }
    const CutoutAutoCropMark& autoCropMark() const { return m_autoCropMark; }
    bool isOCRProcessing() const { return m_isOCRProcessing; }
    bool isSensitiveRedactionScanning() const { return m_isSensitiveRedactionScanning; }

    void setCutoutImage(SharedImage image);
    void setCutoutApplied(bool applied);
    // The failure was shown and dismissed.
    void clearCutoutErrorMessage();
    // The cut-out auto-crop setting of the standard domain; anything but a Boolean is true.
    static bool isBackgroundCutoutAutoCropEnabled();

    struct CutoutSnapshot {
        bool isApplied = false;
        std::optional<QByteArray> cutoutImageData;
        bool didAutoApplyCrop = false;
        std::optional<QRectF> autoAppliedCropRect;
    };
    // The applied cut-out as PNG, for the session; nothing when none is applied or it does not encode.
    CutoutSnapshot cutoutSnapshot() const;

    // ---- The cut-out's runs ----
    // Each run takes a new identifier; a result is applied only while it is still the current one.
    QUuid startCutout();
    bool isCurrentCutout(const QUuid& operation) const { return m_activeCutoutOperationID == operation; }
    // The run ends with the cut-out applied, or with the error to show.
    void finishCutout(SharedImage cutout);
    void failCutout(const QString& message);
    // Ends the current run; its result is ignored.
    void stopCutoutRun();
    // No cut-out, no error and no crop mark.
    void clearCutout();
    // No cut-out and no run, the crop mark kept: the base image was replaced.
    void discardCutout();
    // The cut-out of a session (none when null) with its crop mark, in one change.
    void restoreCutout(SharedImage cutout, const CutoutAutoCropMark& mark);
    // The cut-out as an undo step keeps it.
    CutoutLayerSnapshot layerSnapshot() const;
    void restoreLayerSnapshot(const CutoutLayerSnapshot& snapshot);

    // ---- The crop the cut-out put on by itself ----
    void setAutoCropMark(const CutoutAutoCropMark& mark) { m_autoCropMark = mark; }
    void clearAutoCropMark() { m_autoCropMark = {}; }
    // The crop is still where the cut-out put it.
    bool autoCropMarkFits(const std::optional<QRectF>& cropRect) const;
    // A crop moved away from the mark is the user's own: the mark goes.
    void dropAutoCropMarkIfMoved(const QRectF& cropRect);
    // The mark turned a quarter with the image of the old size.
    void turnAutoCropMark(const QSizeF& oldSize, bool clockwise);

    // ---- Text extraction and the redaction scan ----
    // Each run takes a new identifier; a result is applied only while it is still the current one.
    QUuid startOCRExtraction();
    // Ends the run when `operation` is current and its image unchanged; false when the result is stale.
    bool finishOCRExtraction(const QUuid& operation, const SharedImage& image);
    void cancelOCRExtraction();
    // The image the analyses read changed: a text extraction of the old one ends; sends `analysisChanged`.
    void cancelAnalysesOfImage();
    QUuid startSensitiveRedactionScan();
    // Ends the run when `operation` is current; false when the result is stale. A scan of a
    // replaced image ends without a result: its regions would cover the wrong places.
    bool finishSensitiveRedactionRun(const QUuid& operation, const SharedImage& image);
    // The scan's toast turns into the result, or a new one shows it.
    void updateSensitiveRedactionToast(const QString& message, AppToastStyle style);
    void cancelSensitiveRedactionScan();

    // The toast a finished run shows.
    static void showImageTaskResult(const QString& message, AppToastStyle style);

Q_SIGNALS:
    // The cut-out image, whether it is applied, running, or failed.
    void cutoutChanged();
    // A text extraction or redaction scan started or ended.
    void analysisChanged();

private:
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
    CutoutAutoCropMark m_autoCropMark;

    Callbacks m_callbacks;
};
