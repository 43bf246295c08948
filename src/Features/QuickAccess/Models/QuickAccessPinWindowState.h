/*
 * Carries the zoom as a factor over a base size and derives the displayed size from the two.
 * Changes to the zoom end in a clamp to the current limits and in the one signal, which does not
 * say what changed, so listeners have to reread the getters. Methods returning a QSizeF report the
 * size after clamping.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QUuid>

// What a pinned window and its content share: the pinned file and image, the lock, whether the
// pointer is over the window, and the zoom with its limits for the current screen.
class QuickAccessPinWindowState : public QObject {
    Q_OBJECT
public:
    // Decides the lower limit once the base reaches 600x450, of which the 240x180 minimum is
    // exactly 0.4; a smaller base gets a higher limit.
    static constexpr double absoluteMinimumZoomFactor = 0.4;

    QuickAccessPinWindowState(const QUuid& id, const QUrl& url, const QImage& image, const QImage& thumbnail,
                              QSizeF baseSize, QSizeF maxSize, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    const QUrl& url() const { return m_url; }
    const QImage& image() const { return m_image; }
    const QImage& thumbnail() const { return m_thumbnail; }
    bool isLocked() const { return m_isLocked; }
    void setLocked(bool locked);
    bool isMouseInside() const { return m_isMouseInside; }
    void setMouseInside(bool inside);
    double zoomFactor() const { return m_zoomFactor; }
    QSizeF baseSize() const { return m_baseSize; }
    QSizeF maxSize() const { return m_maxSize; }

    QSizeF displaySize() const { return m_baseSize * m_zoomFactor; }
    double minimumZoomFactor() const;
    double maximumZoomFactor() const;
    double clampedZoomFactor(double zoom) const;
    int zoomPercent() const;
    QList<int> zoomMenuPercents() const;

    QSizeF update(const QUrl& url, const QImage& image, const QImage& thumbnail, QSizeF baseSize,
                  QSizeF maxSize);
    QSizeF updateSizing(QSizeF baseSize, QSizeF maxSize);
    QSizeF setZoomFactor(double zoom);
    // The result can differ from the request: 250 asks for 2.5 and is held to 2 or less.
    QSizeF setZoomPercent(int percent) { return setZoomFactor(percent / 100.0); }
    QSizeF resetZoom() { return setZoomFactor(1); }
    void updateZoomFactor(double zoom) { setZoomFactor(zoom); }

Q_SIGNALS:
    void changed();

private:
    QUuid m_id;
    QUrl m_url;
    QImage m_image;
    QImage m_thumbnail;
    bool m_isLocked = false;
    bool m_isMouseInside = false;
    // Relative to m_baseSize, so after new sizing the factor survives where the limits allow it
    // and the displayed size follows the base.
    double m_zoomFactor = 1;
    QSizeF m_baseSize;
    QSizeF m_maxSize;
};
