#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Services/Annotation/AnnotationItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <optional>
#include <variant>

// The pictures the annotations embed, by asset: the images, the bytes they were read from and the
// bytes the session stores for them.
struct EmbeddedImagesSnapshot {
    QHash<QUuid, SharedImage> assets;
    QHash<QUuid, QByteArray> sourceData;
    QHash<QUuid, QByteArray> snapshotCacheData;
};

// The crop a cut-out put on by itself: removing the cut-out removes it too, unless it was moved.
struct CutoutAutoCropMark {
    bool isApplied = false;
    std::optional<QRectF> rect;
};

// The cut-out laid over the base image.
struct CutoutLayerSnapshot {
    SharedImage image;
    bool isApplied = false;
    CutoutAutoCropMark autoCrop;
};

// The crop rectangle and the ratio it keeps.
struct CropRectSnapshot {
    std::optional<QRectF> cropRect;
    std::optional<QRectF> originalCropRect;
    CropAspectRatio cropAspectRatio = CropAspectRatio::free;
    bool isCropPortraitOrientation = false;
};

// The annotation layer of a document as it was before an edit. Every member is an implicitly
// shared container and images are shared pointers, so taking one copies no pixels.
struct AnnotationSnapshot {
    QList<AnnotationItem> annotations;
    EmbeddedImagesSnapshot embeddedImages;
    QSet<QUuid> autoSizingTextAnnotationIDs;
    QHash<QUuid, QRectF> freeCombineBoundsByAnnotationID;
    QSet<QUuid> selectedAnnotationIds;
};

// Everything a quarter turn of the base image or an applied crop changes. Identifiers survive
// both, so the selection, the auto-size marks and the free-canvas placements are not part of it.
struct RotationSnapshot {
    SharedImage sourceImage;
    CutoutLayerSnapshot cutout;
    EmbeddedImagesSnapshot embeddedImages;
    QList<AnnotationItem> annotations;
    CropRectSnapshot crop;
};

using UndoEntry = std::variant<AnnotationSnapshot, RotationSnapshot>;

// One in-place text edit, folded into a single undo step at its first real change.
struct TextEditingUndoTransaction {
    QUuid annotationId;
    AnnotationSnapshot snapshotBeforeEdit;
    QString originalText;
    bool didRecordUndo = false;
};
