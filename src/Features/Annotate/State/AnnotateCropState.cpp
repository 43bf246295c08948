// The crop rectangle and its ratio presets, kept at least 20 points on each side.
#include "Features/Annotate/State/AnnotateCropState.h"

#include <cmath>

namespace {

constexpr double minimumCropSide = 20;

} // namespace

bool AnnotateCropState::approximatelyEqual(const QRectF& a, const QRectF& b, double tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

void AnnotateCropState::setCropRect(std::optional<QRectF> rect) {
    m_cropRect = rect;
    cropWritten();
}

void AnnotateCropState::setCropActive(bool active) {
    m_isCropActive = active;
    cropWritten();
}

QRectF AnnotateCropState::withMinimumCropSize(const QRectF& rect) {
    QRectF r = rect.normalized();
    if (r.width() < minimumCropSide)
        r.setWidth(minimumCropSide);
    if (r.height() < minimumCropSide)
        r.setHeight(minimumCropSide);
    return r;
}

void AnnotateCropState::updateCropRect(const QRectF& rect) {
    const QRectF r = withMinimumCropSize(rect);
    cropRectChosen(r);
    setCropRect(r);
}

void AnnotateCropState::applyCropAspectRatio(CropAspectRatio ratio) {
    m_cropAspectRatio = ratio;
    cropWritten();
    const auto base = m_originalCropRect ? m_originalCropRect : m_cropRect;
    if (!base || ratio == CropAspectRatio::free)
        return;
    const double r = effectiveRatio(ratio, m_isCropPortraitOrientation);
    QRectF fitted = *base;
    if (r < base->width() / base->height()) {
        const double width = r * base->height();
        fitted = QRectF(base->x() + (base->width() - width) / 2, base->y(), width, base->height());
    } else {
        const double height = base->width() / r;
        fitted = QRectF(base->x(), base->y() + (base->height() - height) / 2, base->width(), height);
    }
    fitted = withMinimumCropSize(fitted);
    cropRectChosen(fitted);
    setCropRect(fitted);
}

void AnnotateCropState::toggleCropOrientation() {
    if (m_cropAspectRatio == CropAspectRatio::free || m_cropAspectRatio == CropAspectRatio::square)
        return;
    m_isCropPortraitOrientation = !m_isCropPortraitOrientation;
    applyCropAspectRatio(m_cropAspectRatio);
}
