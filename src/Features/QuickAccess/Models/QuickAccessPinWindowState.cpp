/*
 * Keeps the zoom inside limits derived from the base and maximum sizes and tells listeners through
 * one signal. The limits are computed on demand, so new sizes must be stored before the current
 * zoom is clamped against them. Zoom and sizing calls emit even when nothing differs, while the
 * lock and pointer setters stay silent on an unchanged value.
 */
#include "QuickAccessPinWindowState.h"

#include "QuickAccessPinWindowSizing.h"

#include <algorithm>
#include <cmath>

QuickAccessPinWindowState::QuickAccessPinWindowState(const QUuid& id, const QUrl& url, const QImage& image,
                                                     const QImage& thumbnail, QSizeF baseSize, QSizeF maxSize,
                                                     QObject* parent)
    : QObject(parent), m_id(id), m_url(url), m_image(image), m_thumbnail(thumbnail), m_baseSize(baseSize),
      m_maxSize(maxSize) {}

void QuickAccessPinWindowState::setLocked(bool locked) {
    if (locked == m_isLocked)
        return;
    m_isLocked = locked;
    Q_EMIT changed();
}

void QuickAccessPinWindowState::setMouseInside(bool inside) {
    if (inside == m_isMouseInside)
        return;
    m_isMouseInside = inside;
    Q_EMIT changed();
}

double QuickAccessPinWindowState::maximumZoomFactor() const {
    // The negated test also catches NaN and the -1 sides of a default QSizeF, which would spoil
    // the divisions below.
    if (!(m_baseSize.width() > 0 && m_baseSize.height() > 0))
        return 1;
    // A 480x300 base with a 1440x842.4 maximum gives min(2, 3, 2.81), so the zoom may reach 2.
    const double limit =
        std::min({2.0, m_maxSize.width() / m_baseSize.width(), m_maxSize.height() / m_baseSize.height()});
    // Zoom 1 stays reachable even when the base is larger than the maximum.
    return std::max(limit, 1.0);
}

double QuickAccessPinWindowState::minimumZoomFactor() const {
    if (!(m_baseSize.width() > 0 && m_baseSize.height() > 0))
        return 1;
    const QSizeF minimum = QuickAccessPinWindowSizing::minimumInteractiveSize;
    const double floor = std::max({absoluteMinimumZoomFactor, minimum.width() / m_baseSize.width(),
                                   minimum.height() / m_baseSize.height()});
    // The cap keeps the lower limit from passing the upper one. A 480x300 base has a floor of 0.6,
    // from 180 / 300.
    return std::min(floor, maximumZoomFactor());
}

double QuickAccessPinWindowState::clampedZoomFactor(double zoom) const {
    // NaN or infinity falls back to the current zoom, which is clamped as well, since the limits
    // may have moved.
    if (!std::isfinite(zoom))
        zoom = m_zoomFactor;
    return std::min(std::max(zoom, minimumZoomFactor()), maximumZoomFactor());
}

int QuickAccessPinWindowState::zoomPercent() const {
    return int(std::round(m_zoomFactor * 100)); // halves away from zero
}

QList<int> QuickAccessPinWindowState::zoomMenuPercents() const {
    QList<int> percents;
    // The slack keeps a preset that sits right on a limit from being lost to rounding in the
    // divisions.
    const double low = minimumZoomFactor() - 0.001, high = maximumZoomFactor() + 0.001;
    for (int p : {50, 75, 100, 125, 150, 200})
        if (low <= p / 100.0 && p / 100.0 <= high)
            percents << p;
    // The current zoom is listed even when it is no preset: at 1.1 with limits 0.6 and 2 the
    // result is 75, 100, 110, 125, 150, 200.
    if (!percents.contains(zoomPercent())) {
        percents << zoomPercent();
        std::sort(percents.begin(), percents.end());
    }
    return percents;
}

QSizeF QuickAccessPinWindowState::update(const QUrl& url, const QImage& image, const QImage& thumbnail,
                                         QSizeF baseSize, QSizeF maxSize) {
    m_url = url;
    m_image = image;
    m_thumbnail = thumbnail;
    return updateSizing(baseSize, maxSize);
}

QSizeF QuickAccessPinWindowState::updateSizing(QSizeF baseSize, QSizeF maxSize) {
    m_baseSize = baseSize;
    m_maxSize = maxSize;
    // Must follow the two assignments above, because the clamp reads both sizes.
    m_zoomFactor = clampedZoomFactor(m_zoomFactor);
    Q_EMIT changed();
    return displaySize();
}

QSizeF QuickAccessPinWindowState::setZoomFactor(double zoom) {
    m_zoomFactor = clampedZoomFactor(zoom);
    Q_EMIT changed();
    return displaySize();
}
