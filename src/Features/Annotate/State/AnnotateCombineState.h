#pragma once

#include "Features/Annotate/Services/CombineImagesLayout.h"
#include "Services/Annotation/CombineImagesDirection.h"
#include "Services/Annotation/CombineImagesMode.h"
#include "Services/Annotation/CombineSessionSnapshot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class AnnotateDocumentState;

// Combining images: the layout of the picture layers, its bounds and the import warning.
// A component of `AnnotateState`, which lends it the document the layers live in and runs the
// edits that reach past the layout. Each signal follows every write of its value, also of an
// unchanged one.
class AnnotateCombineState : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        // The base image's rectangle, and whether there is a base image.
        std::function<QRectF()> baseBounds;
        std::function<bool()> hasBaseImage;
    };
    AnnotateCombineState(AnnotateDocumentState& document, Callbacks callbacks, QObject* parent = nullptr);

    // Names the base layer in the layout; no annotation carries it.
    static inline const QUuid combineBaseLayerID{QStringLiteral("00000000-0000-0000-0000-000000000001")};

    bool isCombineMode() const { return m_isCombineMode; }
    CombineImagesMode combineMode() const { return m_combineMode; }
    CombineImagesDirection combineDirection() const { return m_combineDirection; }
    CombineImagesDirection combineResolvedDirection() const { return m_combineResolvedDirection; }
    double combineGap() const { return m_combineGap; }
    QRectF combineContentBounds() const { return m_combineContentBounds; }
    std::optional<QRectF> frozenCombineContentBounds() const { return m_frozenCombineContentBounds; }
    std::optional<QString> importWarningMessage() const { return m_importWarningMessage; }
    bool isManualImportSession() const { return m_isManualImportSession; }
    // A combine of imported files: its source is one of its inputs, never written or deleted.
    bool protectsSourceFiles() const { return m_isCombineMode && m_isManualImportSession; }
    void setManualImportSession(bool on) { m_isManualImportSession = on; }

    // Held by the canvas while a press lasts, so the extent stays put during a layer drag.
    void setFrozenCombineContentBounds(std::optional<QRectF> bounds);
    // The warning was shown.
    void consumeImportWarningMessage();
    // Each does nothing to the layers outside combine mode.
    void setCombineMode(CombineImagesMode mode);
    void setCombineDirection(CombineImagesDirection direction);
    // Negative and NaN gaps count as 0.
    void setCombineGap(double gap);
    void refreshCombineLayout();
    // The base image and each picture layer with a size, in document order.
    QList<CombineImagesLayoutItem> combineLayoutItems() const;
    // The embedded images plus the base layer.
    qsizetype combineImageCount() const;

    // Combine mode on; false when it already was.
    bool enterCombineMode();
    // Each layer's place now, kept for the free canvas.
    void captureCurrentFreeCombineBounds();
    // A new layer's place: to the right of everything, as high as the base image.
    QRectF importedImagePlacementBounds(const QSizeF& size) const;
    // Warns once for each new count of layers and pixels over the budget, and clears the warning below it.
    void updateImportWarning(qint64 layers, qint64 pixels);
    // The free canvas's place of each layer, by annotation.
    const QHash<QUuid, QRectF>& freeCombineBounds() const { return m_freeCombineBoundsByAnnotationID; }
    // A layer placed by hand keeps its place on the free canvas; forgotten when it is deleted.
    void rememberFreeLayerBounds(const QUuid& id, const QRectF& bounds);
    void forgetFreeLayerBounds(const QUuid& id) { m_freeCombineBoundsByAnnotationID.remove(id); }
    // The places an undo step brings back, laid out at the next refresh.
    void restoreFreeCombineBounds(const QHash<QUuid, QRectF>& bounds) {
        m_freeCombineBoundsByAnnotationID = bounds;
    }
    // Out of combine mode, every value back to its default, as a new image starts.
    void reset();
    // The combine of a session, and combine mode for it.
    std::optional<CombineSessionSnapshot> sessionSnapshot() const;
    void restoreSession(const CombineSessionSnapshot& snapshot);

Q_SIGNALS:
    // The mode, direction, gap, layout or content bounds.
    void changed();
    void importWarningMessageChanged();

private:
    void applyAutomaticCombineLayout();
    void placeLayersAtFreeBounds();
    void updateCombineContentBounds();

    bool m_isCombineMode = false;
    CombineImagesMode m_combineMode = CombineImagesMode::autoStitch;
    CombineImagesDirection m_combineDirection = CombineImagesDirection::smart;
    CombineImagesDirection m_combineResolvedDirection = CombineImagesDirection::horizontal;
    double m_combineGap = 0;
    QRectF m_combineContentBounds;
    std::optional<QRectF> m_frozenCombineContentBounds;
    QHash<QUuid, QRectF> m_freeCombineBoundsByAnnotationID;
    std::optional<QString> m_importWarningMessage;
    std::optional<QString> m_lastImportWarningSignature;
    bool m_isManualImportSession = false;

    AnnotateDocumentState& m_document;
    Callbacks m_callbacks;
};
