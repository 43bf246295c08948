#pragma once

#include "Services/Annotation/AnnotationCanvasEffects.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/CombineSessionSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

// The live form of one editing session: what an editor produces from its document and what a
// newly opened editor restores. The byte fields are implicitly shared.
struct AnnotationSessionData {
    QByteArray originalImageData;
    QList<AnnotationItem> annotations;
    AnnotationCanvasEffects canvasEffects;
    std::optional<QUuid> selectedCanvasPresetId;
    bool isSelectedCanvasPresetDirty = false;
    std::optional<QRectF> cropRect;
    bool isCutoutApplied = false;
    std::optional<QByteArray> cutoutImageData;
    bool didCutoutAutoApplyCrop = false;
    std::optional<QRectF> cutoutAutoAppliedCropRect;
    QHash<QUuid, QByteArray> embeddedImageAssetsData;
    std::optional<CombineSessionSnapshot> combineSession;
    std::optional<QSizeF> sourceLogicalSize;
};
