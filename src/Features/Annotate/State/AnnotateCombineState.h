#pragma once

#include "Features/Annotate/Models/CombineImagesDirection.h"
#include "Features/Annotate/Models/CombineImagesMode.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

// Combining images: the layout, its bounds and the import warning.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateCombineState {
public:
    bool isCombineMode() const { return m_isCombineMode; }
    CombineImagesMode combineMode() const { return m_combineMode; }
    CombineImagesDirection combineDirection() const { return m_combineDirection; }
    CombineImagesDirection combineResolvedDirection() const { return m_combineResolvedDirection; }
    double combineGap() const { return m_combineGap; }
    QRectF combineContentBounds() const { return m_combineContentBounds; }
    std::optional<QRectF> frozenCombineContentBounds() const { return m_frozenCombineContentBounds; }
    std::optional<QString> importWarningMessage() const { return m_importWarningMessage; }
    bool isManualImportSession() const { return m_isManualImportSession; }
    bool protectsSourceFiles() const { return m_isCombineMode && m_isManualImportSession; }
    void setManualImportSession(bool on) { m_isManualImportSession = on; }

protected:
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
};
