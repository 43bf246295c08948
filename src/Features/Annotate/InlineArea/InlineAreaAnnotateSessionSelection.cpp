/*
 * Follows a selection from mouse press to cropped image, then through later resizing and moving. A
 * drag keeps two results side by side: a clamped rectangle in points for the overlay and the root
 * pixels under both ends for the crop. Crops come from the frozen session, and without one there
 * is no image. beginSelection, updateSelection and endSelection must run in that order, and a
 * release that yields no usable crop goes back to hovering.
 */
#include "InlineAreaAnnotateSession.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Capture/AreaSelectionDisplayGeometry.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <algorithm>

namespace {

// isEmpty() also covers negative sides, so two negative lengths cannot multiply into a positive
// area.
double area(const QRectF& r) {
    return r.isEmpty() ? 0 : r.width() * r.height();
}

// The stills' displays, where their pixels lie on the root.
std::vector<CaptureScreen> snapshotScreens(const FrozenAreaCaptureSession& session) {
    std::vector<CaptureScreen> out;
    for (const FrozenDisplaySnapshot& s : session.allSnapshots())
        out.push_back({s.displayID,
                       s.screenFrame,
                       s.scaleFactor > 0 ? s.scaleFactor : s.pixelScaleFactor(),
                       s.colorSpaceName,
                       {},
                       s.rootPixels});
    return out;
}

} // namespace

QRectF InlineAreaAnnotateSession::clampedSelectionRect(const QRectF& rect) const {
    // A scaled display's points are rounded (1280 pixels at 1.5 are 853 points, not 853.33): its
    // pixels say where it ends, else an area reaching its last column would be pushed half a pixel
    // back and take the pixel before it.
    double W = m_desktopFrame.width(), H = m_desktopFrame.height();
    if (m_frozenSession)
        for (const CaptureScreen& screen : snapshotScreens(*m_frozenSession))
            if (!screen.rootPixels.isEmpty()) {
                const QRectF whole = localFrame(
                    AreaSelectionDisplayGeometry::pointsOf(screen.rootPixels, screen), m_desktopFrame);
                W = std::max(W, whole.right());
                H = std::max(H, whole.bottom());
            }
    // Size is settled before position, so a rectangle past the edge is shifted inward rather than
    // cut: with W at 1000, left 950 and width 100 become left 900 and width 100. Sides are at
    // least 1, and a negative width would also become 1, which is why resizing and moving
    // normalize first.
    const double w = std::min(W, std::max(rect.width(), 1.0));
    const double h = std::min(H, std::max(rect.height(), 1.0));
    const double x = std::min(std::max(W - w, 0.0), std::max(rect.left(), 0.0));
    const double y = std::min(std::max(H - h, 0.0), std::max(rect.top(), 0.0));
    return {x, y, w, h};
}

// Finds the display holding the largest part of the rectangle. Only a strictly larger overlap
// replaces the best, so on a tie the earlier entry of m_displays stays; with no overlap the
// primary display is used.
quint32 InlineAreaAnnotateSession::controlDisplayID(const QRectF& rect) const {
    std::optional<quint32> best;
    double bestArea = 0;
    for (const auto& d : m_displays) {
        const double a = area(d.localFrame.intersected(rect));
        if (a > bestArea) {
            best = d.displayID;
            bestArea = a;
        }
    }
    return best.value_or(m_primaryDisplayID);
}

quint32 InlineAreaAnnotateSession::primaryDisplayID(const QRectF& screenRect,
                                                    const QHash<quint32, QRectF>& frames, quint32 fallback) {
    std::optional<quint32> best;
    double bestArea = 0;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const double a = area(it.value().intersected(screenRect));
        if (a > bestArea) {
            best = it.key();
            bestArea = a;
        }
    }
    return best.value_or(fallback);
}

std::optional<InlineAreaAnnotateSession::Crop>
InlineAreaAnnotateSession::cropImage(const QRectF& rect) const {
    if (!m_frozenSession)
        return std::nullopt;
    const QRectF s = screenRect(rect);
    QSet<quint32> involved;
    quint32 primary = m_primaryDisplayID;
    std::optional<QRect> root;
    // The drag's pixels count only for the rectangle they were recorded with. After a resize or
    // move the rectangle no longer matches, and its displays are found from the screen frames in
    // points instead.
    if (m_dragRootPixels && m_dragRootPixels->first == rect) {
        root = m_dragRootPixels->second;
        const auto screens = snapshotScreens(*m_frozenSession);
        involved = AreaSelectionDisplayGeometry::displayIDsIntersecting(*root, screens);
        primary = AreaSelectionDisplayGeometry::primaryDisplayID(*root, m_primaryDisplayID, screens)
                      .value_or(m_primaryDisplayID);
    } else {
        for (auto it = m_screenFramesByDisplayID.cbegin(); it != m_screenFramesByDisplayID.cend(); ++it)
            if (it.value().intersects(s))
                involved.insert(it.key());
        primary = primaryDisplayID(s, m_screenFramesByDisplayID, m_primaryDisplayID);
    }
    // A rectangle that meets no display still gets one, so the selection's set is not empty.
    if (involved.isEmpty())
        involved.insert(primary);
    const AreaSelectionResult selection(AreaSelectionTarget::fromRect(s, root), primary,
                                        SelectionMode::screenshot, involved);
    constexpr double preferredOutputScaleFactor = 1.0;
    const auto result = selection.spansMultipleDisplays()
                            ? m_frozenSession->cropCompositeImage(selection, preferredOutputScaleFactor)
                            : m_frozenSession->cropImage(selection, preferredOutputScaleFactor);
    if (!result) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::capture,
            DiagnosticError{QStringLiteral("ScreenCapture"), 0, result.error().localizedDescription()},
            QStringLiteral("Inline area annotate crop failed"));
        return std::nullopt;
    }
    QImage image = result->image;
    // The ratio comes from the area really cropped: 600 pixels across 300 points give 2.
    if (result->screenRect.width() > 0)
        image.setDevicePixelRatio(image.width() / result->screenRect.width());
    // This is the area the crop covered, which may differ from the request. Callers store it
    // instead of their own rectangle so that frame and image agree.
    return Crop{image, clampedSelectionRect(localFrame(result->screenRect, m_desktopFrame))};
}

void InlineAreaAnnotateSession::beginSelection(const QPointF& p) {
    if (m_phase != InlineAreaAnnotatePhase::selecting || isDraggingSelection())
        return;
    // Set before updateSelection, which dereferences it as the fixed end of the drag.
    m_selectionStartPoint = p;
    clearHover();
    updateSelection(p);
}

void InlineAreaAnnotateSession::updateSelection(const QPointF& p) {
    if (m_phase != InlineAreaAnnotatePhase::selecting || !isDraggingSelection())
        return;
    setSelectionPointerLocation(p);
    const QPointF a = *m_selectionStartPoint;
    // The pixels under both ends are in: a drag from the first pixel to the last takes them all.
    // Each end's pixel is its display's, whose scales may differ.
    const auto pixelAt = [&](const QPointF& point, double fallback) {
        if (const auto id = displayIDContaining(point))
            for (const auto& d : m_displays)
                if (d.displayID == *id && !d.backdropImage.isNull() && d.backdropImage.devicePixelRatio() > 0)
                    return 1 / d.backdropImage.devicePixelRatio();
        return fallback;
    };
    // The far edge is pushed out by one pixel of the display it lies on: dragging from x 10 to 20
    // at two pixels per point gives 10 to 20.5, in either direction. Without a usable still, the
    // start counts as 1 point and the moving end takes the start's pixel size.
    const double pixelA = pixelAt(a, 1), pixelP = pixelAt(p, pixelA);
    const QRectF candidate = clampedSelectionRect(
        QRectF(QPointF(std::min(a.x(), p.x()), std::min(a.y(), p.y())),
               QPointF(std::max(a.x() + pixelA, p.x() + pixelP), std::max(a.y() + pixelA, p.y() + pixelP))));
    // The file is the root pixels of the two ends, whatever the displays' points say.
    const auto rootA = rootPixelOf(a), rootP = rootPixelOf(p);
    // Cleared first, so a failed lookup leaves no pair from an earlier pointer position. The pair
    // is keyed by the clamped rectangle, which cropImage compares with its own argument.
    m_dragRootPixels.reset();
    if (rootA && rootP)
        m_dragRootPixels =
            std::pair{candidate, AreaSelectionDisplayGeometry::spannedRootPixels(*rootA, *rootP)};
    if (!m_selectionRect || *m_selectionRect != candidate) {
        m_selectionRect = candidate;
        Q_EMIT selectionRectChanged();
    }
}

std::optional<QPoint> InlineAreaAnnotateSession::rootPixelOf(const QPointF& desktopPoint) const {
    if (!m_frozenSession)
        return std::nullopt;
    return AreaSelectionDisplayGeometry::rootPixelOf(screenPoint(desktopPoint),
                                                     snapshotScreens(*m_frozenSession));
}

void InlineAreaAnnotateSession::endSelection(const QPointF& p) {
    if (m_phase != InlineAreaAnnotatePhase::selecting || !isDraggingSelection())
        return;
    // The release point counts as the last drag position. The start point is then dropped before
    // updatePointer can run, as that skips hovering during a drag.
    updateSelection(p);
    m_selectionStartPoint.reset();
    setSelectionPointerLocation(std::nullopt);
    // Both sides must exceed 5, so exactly 5 is refused. The phase check afterwards is how a
    // failed beginAnnotating is noticed.
    if (m_selectionRect && m_selectionRect->width() > 5 && m_selectionRect->height() > 5) {
        beginAnnotating(*m_selectionRect);
        if (m_phase == InlineAreaAnnotatePhase::annotating)
            return;
    }
    // Too small, or the crop failed: no selection, and hovering resumes where the button went up.
    m_selectionRect.reset();
    Q_EMIT selectionRectChanged();
    updatePointer(p);
}

void InlineAreaAnnotateSession::selectHoveredTarget() {
    if (m_phase != InlineAreaAnnotatePhase::selecting || !m_hoverHighlightRect)
        return;
    // Copied out because clearHover resets the highlight.
    const QRectF target = *m_hoverHighlightRect;
    clearHover();
    beginAnnotating(target);
}

std::optional<InlineAreaAnnotateSession::Crop>
InlineAreaAnnotateSession::cropOfSelectableRect(const QRectF& rect) const {
    // A selection must be wider and taller than 5 points.
    const QRectF r = clampedSelectionRect(rect.normalized());
    if (r.width() <= 5 || r.height() <= 5)
        return std::nullopt;
    return cropImage(r);
}

// Crops before changing anything, so a refused size or failed crop leaves selection, image and
// annotations as they were. previousRect must be the rectangle the current image belongs to, as
// annotations shift by the difference: a left edge going from 100 to 80 shifts them right by 20,
// and a bottom going from 300 to 340 lifts them by 40.
void InlineAreaAnnotateSession::resizeSelection(const QRectF& rect, const QRectF& previousRect) {
    const auto crop = cropOfSelectableRect(rect);
    if (!crop)
        return;
    const QRectF old = previousRect.normalized();
    m_selectionRect = crop->rect;
    Q_EMIT selectionRectChanged();
    // Annotations stay where they are on the screen; the document's y grows upward.
    m_state->replaceSourceImagePreservingAnnotations(
        std::make_shared<const QImage>(crop->image),
        QPointF(old.left() - crop->rect.left(), -(old.bottom() - crop->rect.bottom())));
}

void InlineAreaAnnotateSession::moveSelection(const QRectF& rect, bool refreshImage) {
    const QRectF r = clampedSelectionRect(rect.normalized());
    // Without a refresh only the frame moves and the old image stays; a later call with
    // refreshImage set brings the pixels in line.
    if (!refreshImage) {
        m_selectionRect = r;
        Q_EMIT selectionRectChanged();
        return;
    }
    // On success annotations keep their document positions, hence the zero offset: they travel
    // with the frame, unlike in resizeSelection. A failed crop keeps the rectangle last set.
    const auto crop = cropImage(r);
    if (!crop)
        return;
    m_selectionRect = crop->rect;
    Q_EMIT selectionRectChanged();
    m_state->replaceSourceImagePreservingAnnotations(std::make_shared<const QImage>(crop->image),
                                                     QPointF(0, 0));
}

// QRectF::contains includes the edges, so a point on an edge shared by two displays belongs to the
// one listed first.
std::optional<quint32> InlineAreaAnnotateSession::displayIDContaining(const QPointF& p) const {
    for (const auto& d : m_displays)
        if (d.localFrame.contains(p))
            return d.displayID;
    return std::nullopt;
}
