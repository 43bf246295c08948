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

// The annotation layer of a document as it was before an edit. Every member is an implicitly
// shared container and images are shared pointers, so taking one copies no pixels.
struct AnnotationSnapshot {
    QList<AnnotationItem> annotations;
    QHash<QUuid, SharedImage> embeddedImageAssets;
    QHash<QUuid, QByteArray> embeddedImageSourceData;
    QHash<QUuid, QByteArray> embeddedImageSnapshotCacheData;
    QSet<QUuid> autoSizingTextAnnotationIDs;
    QHash<QUuid, QRectF> freeCombineBoundsByAnnotationID;
    QSet<QUuid> selectedAnnotationIds;
};

// Everything a quarter turn of the base image or an applied crop changes. Identifiers survive
// both, so the selection, the auto-size marks and the free-canvas placements are not part of it.
struct RotationSnapshot {
    SharedImage sourceImage;
    SharedImage cutoutImage;
    bool isCutoutApplied = false;
    QHash<QUuid, SharedImage> embeddedImageAssets;
    QHash<QUuid, QByteArray> embeddedImageSourceData;
    QHash<QUuid, QByteArray> embeddedImageSnapshotCacheData;
    QList<AnnotationItem> annotations;
    std::optional<QRectF> cropRect;
    std::optional<QRectF> originalCropRect;
    CropAspectRatio cropAspectRatio = CropAspectRatio::free;
    bool isCropPortraitOrientation = false;
    bool didCutoutAutoApplyCrop = false;
    std::optional<QRectF> cutoutAutoAppliedCropRect;
};

using UndoEntry = std::variant<AnnotationSnapshot, RotationSnapshot>;

// One in-place text edit, folded into a single undo step at its first real change.
struct TextEditingUndoTransaction {
    QUuid annotationId;
    AnnotationSnapshot snapshotBeforeEdit;
    QString originalText;
    bool didRecordUndo = false;
};
