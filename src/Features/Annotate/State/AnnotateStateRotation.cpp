// Quarter turns of the base image with everything placed on it.
#include "Features/Annotate/State/AnnotateImageRotation.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/TagLabelGeometry.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QTransform>

namespace R = AnnotateImageRotation;

// A running cutout blocks the turn because its result would still have the orientation from before
// it.
bool AnnotateState::canRotateImage() const {
    return m_sourceImage && !m_crop.isCropActive() && !m_imageTasks.isCutoutProcessing();
}

// Leaves the input untouched and returns null for a missing or empty image or a failed transform.
// Callers take null to mean that there is nothing to replace.
SharedImage AnnotateState::rotated90(const SharedImage& image, bool clockwise) {
    if (!image || image->isNull())
        return nullptr;
    // In the image's own top-left pixel space a positive angle turns clockwise on screen.
    QImage turned = image->transformed(QTransform().rotate(clockwise ? 90 : -90), Qt::SmoothTransformation);
    if (turned.isNull())
        return nullptr;
    // Keeps the size in points consistent: 800 by 600 pixels at ratio 2 are 400 by 300 points and
    // become 300 by 400.
    turned.setDevicePixelRatio(image->devicePixelRatio());
    // The axes trade places, so the horizontal and vertical densities do too.
    turned.setDotsPerMeterX(image->dotsPerMeterY());
    turned.setDotsPerMeterY(image->dotsPerMeterX());
    return std::make_shared<const QImage>(std::move(turned));
}

// Returns a turned copy of the item. The old size is that of the image before the turn. Types
// without a branch below get only the turned bounds.
AnnotationItem AnnotateState::rotateAnnotation(const AnnotationItem& item, const QSizeF& old, bool cw) {
    AnnotationItem out = item;
    out.bounds = R::rotateRect(item.bounds, old, cw);
    const auto turn = [&](const QPointF& p) { return R::rotatePoint(p, old, cw); };
    const auto turnAll = [&](const QList<QPointF>& points) {
        QList<QPointF> result;
        result.reserve(points.size());
        for (const auto& p : points)
            result.append(turn(p));
        return result;
    };
    if (auto* path = out.type.as<AnnotationType::Path>()) {
        path->points = turnAll(path->points);
    } else if (auto* highlight = out.type.as<AnnotationType::Highlight>()) {
        highlight->points = turnAll(highlight->points);
    } else if (auto* stroke = out.type.as<AnnotationType::BlurStroke>()) {
        stroke->points = turnAll(stroke->points);
        // The bounds are computed anew from the turned points; if that gives none, the turned
        // rectangle from above stays.
        if (auto b = AnnotationProperties::mosaicStrokeBounds(stroke->points))
            out.bounds = *b;
    } else if (auto* arrow = out.type.as<AnnotationType::Arrow>()) {
        // This refers to the geometry inside the item, so the new arrow is built completely before
        // it is assigned.
        const auto& g = arrow->geometry;
        // The resolved control point is turned along with the ends, and an arrow without one stays
        // without one.
        const auto control = g.resolvedControlPoint();
        ArrowGeometry turned(turn(g.start()), turn(g.end()), g.style(), g.bendDirection(),
                             control ? std::optional(turn(*control)) : std::nullopt, g.arrowType(),
                             g.startHead(), g.endHead());
        arrow->geometry = turned;
        out.bounds = turned.bounds();
    } else if (auto* line = out.type.as<AnnotationType::Line>()) {
        line->start = turn(line->start);
        line->end = turn(line->end);
    } else if (out.type.as<AnnotationType::Text>()) {
        out.bounds = R::rotateLayoutRectPreservingSize(item.bounds, old, cw);
        if (const auto anchor = item.tagAnchor()) {
            const QPointF turnedAnchor = turn(*anchor);
            // The label is shifted by the same offset as its anchor, so it stays on the same side.
            // With the anchor at x 10 and the label's centre at 60, a shift of 240 gives 250 and
            // 300, and the comparison below holds as before.
            const QRectF moved = item.bounds.normalized().translated(turnedAnchor - *anchor);
            out.properties.calloutTailTarget = turnedAnchor;
            out.bounds = TagLabelGeometry::labelBounds(item.bounds.normalized().size(), turnedAnchor,
                                                       turnedAnchor.x() <= moved.center().x(),
                                                       item.properties.fontSize);
        } else if (item.properties.calloutTailTarget) {
            // A callout's tail points at something on the image, so it turns with the image.
            out.properties.calloutTailTarget = turn(*item.properties.calloutTailTarget);
        }
    }
    return out;
}

void AnnotateState::rotateImage(bool clockwise) {
    // Has to come first, so that the full picture is turned and not its preview.
    if (!settleFullImage())
        return;
    if (!canRotateImage())
        return;
    // Made before any state changes, so a failed turn leaves the document as it was.
    const SharedImage turned = rotated90(m_sourceImage, clockwise);
    if (!turned)
        return;
    // Ends text editing before the undo snapshot is taken and the annotations are read.
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    // Read before the new image is set, because everything below is mapped from the old size.
    const QSizeF old = sourceImageBounds().size();
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Image rotated"),
            LogContext{{QStringLiteral("direction"),
                        clockwise ? QStringLiteral("clockwise") : QStringLiteral("counterclockwise")},
                       {QStringLiteral("oldSize"), LogText::size(old)}});
    m_history.pushRotationUndo(currentRotationSnapshot());
    setSourceImage(turned);
    if (m_imageTasks.cutoutImage())
        m_imageTasks.setCutoutImage(rotated90(m_imageTasks.cutoutImage(), clockwise));
    // A copy, so replacing images in the document does not disturb the iteration. An asset that
    // cannot be turned stays as it is.
    const auto assets = m_document.embeddedImageAssets();
    for (auto it = assets.begin(); it != assets.end(); ++it)
        if (auto image = rotated90(*it, clockwise))
            m_document.replaceEmbeddedImage(it.key(), image);
    // makeRenderSnapshot skips ids that are already cached, so without this it would go on using
    // the unturned images.
    m_document.clearDrawnImageCache();
    Q_EMIT embeddedImageAssetsChanged();
    QList<AnnotationItem> list;
    list.reserve(m_document.annotations().size());
    for (const auto& item : m_document.annotations())
        list.append(rotateAnnotation(item, old, clockwise));
    m_document.setAnnotations(std::move(list));
    m_imageTasks.turnAutoCropMark(old, clockwise);
    m_crop.turnQuarter(old, clockwise);
    m_document.setHasUnsavedChanges(true);
}
