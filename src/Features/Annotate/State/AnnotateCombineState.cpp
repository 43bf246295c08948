// Combine mode: further images as picture layers, laid out as a strip or placed freely.
#include "Features/Annotate/State/AnnotateCombineState.h"

#include "Features/Annotate/State/AnnotateDocumentState.h"
#include "Features/Annotate/State/AnnotateItemKinds.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Combine.h"

#include <algorithm>

namespace {

// Places the picture layers of a combined image by writing their bounds into the document, and
// keeps the rectangle they cover. On the strip the bounds come from CombineImagesLayout; on the
// free canvas they come from a table of remembered places keyed by annotation id. A setter stores
// its value, emits `changed`, then runs whatever layout the current mode needs, which emits
// `changed` again when it completes. Combine mode has to be on before a layout moves a layer. The
// import warning is separate state with its own signal.
constexpr qsizetype importWarningLayerLimit = 8;
constexpr qint64 importWarningPixelLimit = 40'000'000;

} // namespace

AnnotateCombineState::AnnotateCombineState(AnnotateDocumentState& document, Callbacks callbacks,
                                           QObject* parent)
    : QObject(parent), m_document(document), m_callbacks(std::move(callbacks)) {}

// Only stored and announced: the layout functions here do not read it, so m_combineContentBounds
// goes on following the layers meanwhile.
void AnnotateCombineState::setFrozenCombineContentBounds(std::optional<QRectF> bounds) {
    m_frozenCombineContentBounds = bounds;
    Q_EMIT changed();
}

// The added 1 is the base layer, which is no annotation: three embedded images give 4, and none
// gives 1.
qsizetype AnnotateCombineState::combineImageCount() const {
    const auto& annotations = m_document.annotations();
    return std::count_if(
               annotations.begin(), annotations.end(),
               [](const AnnotationItem& item) { return AnnotateItemKinds::isEmbeddedImage(item.type); }) +
           1;
}

void AnnotateCombineState::setCombineMode(CombineImagesMode mode) {
    if (!m_isCombineMode)
        return;
    // Choosing the current mode again repeats the strip layout or measures the free canvas anew,
    // and leaves the remembered places alone.
    if (mode == m_combineMode) {
        refreshCombineLayout();
        return;
    }
    // Has to come before the strip layout overwrites the bounds in the document, or going back to
    // the free canvas would lose the places the layers have now.
    if (m_combineMode == CombineImagesMode::freeCanvas)
        captureCurrentFreeCombineBounds();
    m_combineMode = mode;
    Q_EMIT changed();
    if (mode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
    else
        placeLayersAtFreeBounds();
}

// Stored in either mode, but on the free canvas it moves nothing until the next switch to
// autoStitch.
void AnnotateCombineState::setCombineDirection(CombineImagesDirection direction) {
    m_combineDirection = direction;
    Q_EMIT changed();
    if (m_isCombineMode && m_combineMode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
}

void AnnotateCombineState::setCombineGap(double gap) {
    m_combineGap = gap > 0 ? gap : 0; // NaN fails the comparison too
    Q_EMIT changed();
    if (!m_isCombineMode)
        return;
    // A new gap moves no layer on the free canvas; there it counts for the next import, through
    // importedImagePlacementBounds.
    if (m_combineMode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
    else
        updateCombineContentBounds();
}

void AnnotateCombineState::refreshCombineLayout() {
    if (!m_isCombineMode) {
        // Outside combine mode the content is the image.
        m_combineContentBounds = m_callbacks.baseBounds();
        return;
    }
    // On the free canvas the layers stay where the document has them, and only their extent is
    // measured.
    if (m_combineMode == CombineImagesMode::freeCanvas)
        updateCombineContentBounds();
    else
        applyAutomaticCombineLayout();
}

void AnnotateCombineState::captureCurrentFreeCombineBounds() {
    for (const auto& item : m_document.annotations())
        if (AnnotateItemKinds::isEmbeddedImage(item.type))
            m_freeCombineBoundsByAnnotationID.insert(item.id, item.bounds);
}

void AnnotateCombineState::placeLayersAtFreeBounds() {
    auto& document = m_document;
    const auto& annotations = document.annotations();
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const auto& item = annotations[i];
        if (!AnnotateItemKinds::isEmbeddedImage(item.type))
            continue;
        // A remembered place wins over the present bounds, which may still be those of the strip.
        if (const auto it = m_freeCombineBoundsByAnnotationID.constFind(item.id);
            it != m_freeCombineBoundsByAnnotationID.cend()) {
            auto list = annotations;
            list[i].bounds = *it;
            document.setAnnotations(std::move(list));
        } else {
            // A layer seen here for the first time, such as one added on the strip, stays put, and
            // that place becomes its remembered one.
            m_freeCombineBoundsByAnnotationID.insert(item.id, item.bounds);
        }
    }
    updateCombineContentBounds();
}

QList<CombineImagesLayoutItem> AnnotateCombineState::combineLayoutItems() const {
    const auto& document = m_document;
    QList<CombineImagesLayoutItem> items{{combineBaseLayerID, m_callbacks.baseBounds().size()}};
    for (const auto& item : document.annotations()) {
        const auto* e = item.type.as<AnnotationType::EmbeddedImage>();
        if (!e)
            continue;
        // A layer whose asset is missing, null or without a size gets no item, so it takes no part
        // in the strip.
        const auto image = document.embeddedImageAssets().value(e->assetId);
        if (!image || image->isNull())
            continue;
        // Points rather than pixels: 800 by 600 pixels at a device pixel ratio of 2 count as 400
        // by 300.
        const QSizeF size = image->deviceIndependentSize();
        if (size.width() > 0 && size.height() > 0)
            items.append({item.id, size});
    }
    return items;
}

void AnnotateCombineState::applyAutomaticCombineLayout() {
    if (!m_isCombineMode || !m_callbacks.hasBaseImage())
        return;
    auto& document = m_document;
    const auto& annotations = document.annotations();
    const auto result = CombineImagesLayout::layout(combineLayoutItems(), m_combineDirection, m_combineGap);
    m_combineResolvedDirection = result.resolvedDirection;
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        if (!AnnotateItemKinds::isEmbeddedImage(annotations[i].type))
            continue;
        // A layer without a frame keeps its bounds. No annotation has the base layer's id, so this
        // loop cannot move the base image.
        if (const auto it = result.frames.constFind(annotations[i].id); it != result.frames.cend()) {
            auto list = annotations;
            list[i].bounds = *it;
            document.setAnnotations(std::move(list));
            document.requestFullCanvasInvalidation();
        }
    }
    // An empty layout result falls back to the base image, so the content does not shrink to
    // nothing.
    m_combineContentBounds = result.contentBounds.isEmpty() ? m_callbacks.baseBounds() : result.contentBounds;
    Q_EMIT changed();
}

// The gap is not part of the extent: a base of 800 by 600 at the origin and an equal layer at x
// 810 give 1610 by 600.
void AnnotateCombineState::updateCombineContentBounds() {
    QRectF bounds = m_callbacks.baseBounds();
    if (m_isCombineMode)
        for (const auto& item : m_document.annotations())
            if (AnnotateItemKinds::isEmbeddedImage(item.type))
                bounds = bounds.united(item.bounds);
    m_combineContentBounds = bounds;
    Q_EMIT changed();
}

QRectF AnnotateCombineState::importedImagePlacementBounds(const QSizeF& size) const {
    // Heights below 1 count as 1, which keeps the division defined for an empty size. With a base
    // and content of 800 by 600 at the origin and a gap of 10, a 400 by 300 image becomes 800 by
    // 600 at x 810, y 0.
    const double height = std::max(m_callbacks.baseBounds().height(), 1.0);
    const double width = height / std::max(size.height(), 1.0) * size.width();
    return {m_combineContentBounds.right() + m_combineGap, m_combineContentBounds.top(), width, height};
}

void AnnotateCombineState::consumeImportWarningMessage() {
    m_importWarningMessage.reset();
    Q_EMIT importWarningMessageChanged();
}

void AnnotateCombineState::updateImportWarning(qint64 n, qint64 pixels) {
    // Both limits are inclusive: 8 layers with 40,000,000 pixels raise no warning. Dropping the
    // signature lets the same excess warn again after a return to the budget.
    if (n <= importWarningLayerLimit && pixels <= importWarningPixelLimit) {
        m_lastImportWarningSignature.reset();
        if (m_importWarningMessage) {
            m_importWarningMessage.reset();
            Q_EMIT importWarningMessageChanged();
        }
        return;
    }
    // The signature outlives consumeImportWarningMessage, so a warning already shown does not
    // return for the same numbers. Nine layers with 50,000,000 pixels give "9-50000000" and 50.0
    // in the message.
    const QString signature = QString::number(n) + QLatin1Char('-') + QString::number(pixels);
    if (signature == m_lastImportWarningSignature)
        return;
    m_lastImportWarningSignature = signature;
    m_importWarningMessage = L10n::Combine::importWarning(n, QString::number(pixels / 1e6, 'f', 1));
    Q_EMIT importWarningMessageChanged();
    logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Imported image budget warning"),
               LogContext{{QStringLiteral("layers"), QString::number(n)},
                          {QStringLiteral("pixels"), QString::number(pixels)},
                          {QStringLiteral("thresholdPixels"), QString::number(importWarningPixelLimit)}});
}

// Switches the flag only; the layers stay where they are until a layout runs.
bool AnnotateCombineState::enterCombineMode() {
    if (m_isCombineMode)
        return false;
    m_isCombineMode = true;
    Q_EMIT changed();
    return true;
}

void AnnotateCombineState::rememberFreeLayerBounds(const QUuid& id, const QRectF& bounds) {
    // Bounds set on the strip are left out, as they would overwrite the place chosen on the free
    // canvas.
    if (m_isCombineMode && m_combineMode == CombineImagesMode::freeCanvas)
        m_freeCombineBoundsByAnnotationID.insert(id, bounds);
}

void AnnotateCombineState::reset() {
    m_isCombineMode = false;
    m_combineMode = CombineImagesMode::autoStitch;
    m_combineDirection = CombineImagesDirection::smart;
    m_combineResolvedDirection = CombineImagesDirection::horizontal;
    m_combineGap = 0;
    // Reads the base image's rectangle now, so a new base image has to be in place before the
    // call.
    m_combineContentBounds = m_callbacks.baseBounds();
    m_frozenCombineContentBounds.reset();
    m_freeCombineBoundsByAnnotationID.clear();
}

std::optional<CombineSessionSnapshot> AnnotateCombineState::sessionSnapshot() const {
    if (!m_isCombineMode)
        return std::nullopt;
    // The resolved direction and the content bounds are left out because they are worked out again
    // from the layers.
    return CombineSessionSnapshot{m_combineMode, m_combineDirection, m_combineGap,
                                  m_freeCombineBoundsByAnnotationID};
}

void AnnotateCombineState::restoreSession(const CombineSessionSnapshot& snapshot) {
    m_isCombineMode = true;
    m_combineMode = snapshot.mode;
    m_combineDirection = snapshot.direction;
    m_combineGap = snapshot.gap >= 0 ? snapshot.gap : 0; // NaN fails the comparison too
    m_freeCombineBoundsByAnnotationID = snapshot.freeBoundsByAnnotationID;
    // Comes last because the layout reads the flag, mode, direction and gap written above.
    refreshCombineLayout();
}
