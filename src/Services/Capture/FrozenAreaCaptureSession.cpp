/*
 * Keeps one still image per display and cuts selected areas out of those images, so a crop shows
 * the screen as it was when the snapshots were taken. A session is filled by prepare or
 * fromSnapshots, lends its images out as backdrops, and then crops from one display or joins parts
 * of several. Screen rectangles are in points with y running up, image rectangles in pixels with y
 * running down, and the small conversion methods bridge the two. Crops below the wanted scale go
 * through resampling, a clamp, colour tagging and sharpening; if resampling fails, the crop is
 * kept at its own scale.
 */
#include "FrozenAreaCaptureSession.h"
#include "CaptureGeometry.h"
#include "ScreenCaptureManager.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/ImageFilters/ImageFilters.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Scales closer than this count as equal, so a rounding difference between two measured scales
// does not start a resample.
constexpr double kScaleEpsilon = 0.0001;
// Above this many pixels a promoted image is left unsharpened: 4000 x 3000 is still sharpened,
// 4001 x 3000 is not.
constexpr qint64 kMaxSharpenPixels = 12'000'000;

// An image already in this format is returned sharing its pixels, so the common case costs no
// copy.
QImage premultiplied(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Resampling and convolution can push a colour channel above its alpha: that is no valid
// premultiplied pixel, so clamp it back.
void clampColourToAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 v = p[x];
            const quint32 a = v >> 24;
            // A channel cannot exceed 255, so an opaque pixel is already valid.
            if (a == 255)
                continue;
            // For alpha 100 and red 130, red becomes 100; channels at or below alpha keep their
            // value.
            const quint32 r = std::min((v >> 16) & 0xff, a), g = std::min((v >> 8) & 0xff, a),
                          b = std::min(v & 0xff, a);
            p[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// Tags the image without converting a pixel. A known name wins, then the source's own space if
// valid; otherwise the image keeps the tag it has. Composites pass a null source, so for them only
// the name counts.
void applyColorSpace(QImage& image, const std::optional<QString>& name, const QImage& source) {
    if (name == CaptureColorSpaces::displayP3)
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    else if (name == CaptureColorSpaces::sRGB)
        image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    else if (source.colorSpace().isValid())
        image.setColorSpace(source.colorSpace());
}

} // namespace

// Snapshots are keyed by display ID: if two carry the same ID, the later one replaces the earlier.
std::shared_ptr<FrozenAreaCaptureSession>
FrozenAreaCaptureSession::fromSnapshots(const std::vector<FrozenDisplaySnapshot>& snapshots) {
    auto session = std::make_shared<FrozenAreaCaptureSession>();
    for (const FrozenDisplaySnapshot& s : snapshots)
        session->m_snapshots.insert(s.displayID, s);
    return session;
}

std::shared_ptr<FrozenAreaCaptureSession>
FrozenAreaCaptureSession::fromSnapshot(const FrozenDisplaySnapshot& snapshot) {
    return fromSnapshots({snapshot});
}

// A failed capture is passed on as it is and no session is made. A successful one is stored
// without checking that each requested display is in it; missingSnapshotDisplayIDs answers that.
QCoro::Task<CaptureExpected<std::shared_ptr<FrozenAreaCaptureSession>>> FrozenAreaCaptureSession::prepare(
    ScreenCaptureManager& captureManager, std::optional<QSet<quint32>> displayIDs, bool showCursor,
    CaptureExclusions exclusions, std::shared_ptr<ShareableContentLoad> prefetchedContentTask) {
    auto capture = captureManager.captureDisplaySnapshots(std::move(displayIDs), showCursor, exclusions,
                                                          std::move(prefetchedContentTask));
    auto snapshots = co_await capture;
    if (!snapshots)
        co_return std::unexpected(snapshots.error());
    auto session = std::make_shared<FrozenAreaCaptureSession>();
    session->m_snapshots = *snapshots;
    co_return session;
}

QSet<quint32> FrozenAreaCaptureSession::displayIDs() const {
    QSet<quint32> ids;
    for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

QSet<quint32> FrozenAreaCaptureSession::missingSnapshotDisplayIDs(const QSet<quint32>& wanted) const {
    QSet<quint32> missing;
    for (quint32 id : wanted)
        if (!m_snapshots.contains(id))
            missing.insert(id);
    return missing;
}

std::optional<AreaSelectionBackdrop> FrozenAreaCaptureSession::backdrop(quint32 displayID) const {
    const auto it = m_snapshots.constFind(displayID);
    if (it == m_snapshots.cend())
        return std::nullopt;
    // Hands over the scale measured from the image, the same one the crops use, so that backdrop
    // and crop agree on where pixels lie.
    return AreaSelectionBackdrop{it->displayID, it->image, it->pixelScaleFactor(), true};
}

QHash<quint32, AreaSelectionBackdrop> FrozenAreaCaptureSession::backdrops() const {
    QHash<quint32, AreaSelectionBackdrop> all;
    // The key was just read from this map, so backdrop() has a value to dereference.
    for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it)
        all.insert(it.key(), *backdrop(it.key()));
    return all;
}

// Grows the rectangle outwards to whole pixels at scale `s`, then cuts it to `bounds`. At scale 2,
// a span from 10.3 to 20.2 becomes 10 to 20.5. The cut comes last, so an edge taken from `bounds`
// may lie off the pixel grid. A scale of zero or less skips the alignment.
QRectF FrozenAreaCaptureSession::pixelAlignedRect(const QRectF& rect, double s, const QRectF& bounds) {
    QRectF r = rect.normalized();
    if (s > 0) {
        const double x = std::floor(r.left() * s) / s;
        const double y = std::floor(r.top() * s) / s;
        const double w = std::max(std::ceil(r.right() * s) / s - x, 0.0);
        const double h = std::max(std::ceil(r.bottom() * s) / s - y, 0.0);
        r = QRectF(x, y, w, h);
    }
    return CGRectMath::intersection(r, bounds);
}

// Rounds to the nearest pixel instead of growing outwards, so it suits rectangles already aligned
// to the display's grid. At scale 2 on a display 100 points high, (10, 20, 30 x 40) becomes (20,
// 80, 60 x 80): y is measured from the top edge, 2 * (100 - 20 - 40).
QRect FrozenAreaCaptureSession::pixelRect(const QRectF& local, double s, double displayHeight,
                                          const QSize& imageSize) {
    const auto dim = [](double v) {
        const double rounded = std::round(v);
        // A side is at least one pixel long before the cut to the image, however thin the
        // rectangle.
        return rounded < 2 ? 1 : int(rounded);
    };
    const QRect r(int(std::round(s * local.x())),
                  int(std::round(s * (displayHeight - local.y() - local.height()))), dim(s * local.width()),
                  dim(s * local.height()));
    return r.intersected(QRect(QPoint(0, 0), imageSize));
}

// Unlike the unclipped overload, which returns at least one pixel, this one is empty when the area
// lies outside the image; cropImage relies on that to reject it.
QRect FrozenAreaCaptureSession::pixelsTouched(const QRectF& local, double s, double displayHeight,
                                              const QSize& imageSize) {
    return pixelsTouched(local, s, displayHeight).intersected(QRect(QPoint(0, 0), imageSize));
}

QRect FrozenAreaCaptureSession::pixelsTouched(const QRectF& local, double s, double displayHeight) {
    // Measured from the display's top edge, the one edge on a pixel boundary in both spaces: a
    // display's height in points is rounded (1024 pixels at 1.5 are 683 points, not 682.67), so
    // its bottom edge in points lies inside a pixel. The slack keeps a pixel's edge, computed
    // in floating point, from reaching into its neighbour.
    constexpr double slack = 1e-6;
    // At scale 1.5, a span from 10 to 20.5 covers pixels 15 up to 31, the last being only partly
    // covered. A left edge computed as 29.9999999 still floors to 30 thanks to the slack.
    const int left = int(std::floor(s * local.left() + slack));
    const int right = int(std::ceil(s * local.right() - slack));
    // bottom() is the larger y, which is the upper edge in y-up points, so it gives the first
    // pixel row.
    const int top = int(std::floor(s * (displayHeight - local.bottom()) + slack));
    const int bottom = int(std::ceil(s * (displayHeight - local.top()) - slack));
    // A selection without width or height still yields one pixel.
    return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

// The way back from pixelsTouched, again measured from the top edge. For the 1024 rows at 1.5 on a
// display 683 points high, y comes out as about 0.33, not 0.
QRectF FrozenAreaCaptureSession::pointsOfPixels(const QRect& pixels, double s, double displayHeight) {
    return QRectF(pixels.x() / s, displayHeight - (pixels.y() + pixels.height()) / s, pixels.width() / s,
                  pixels.height() / s);
}

// Finds the display holding the selection's upper left corner and the one holding its last pixel,
// and converts each corner with that display's own scale and root origin. Without both displays
// there is no answer, and cropCompositeImage falls back to a layout in points.
std::optional<QRect>
FrozenAreaCaptureSession::rootPixelsSpanned(const QHash<quint32, FrozenDisplaySnapshot>& snapshots,
                                            const QRectF& selection) {
    const QRectF r = selection.normalized();
    if (r.isEmpty())
        return std::nullopt;
    // The last pixel's corner lies this far inside the selection's far corner, whatever the scale.
    constexpr double inside = 1e-3, slack = 1e-6;
    const FrozenDisplaySnapshot* first = nullptr;
    const FrozenDisplaySnapshot* last = nullptr;
    const QPointF topLeft(r.left(), r.top() + r.height());
    // QRectF::contains counts the edges as inside, so a corner at exactly x 1920 would match both
    // the display ending there and the one starting there. Moved in to 1919.999, it matches the
    // one the selection ends on.
    const QPointF lastPixel(r.right() - inside, r.top() + inside);
    for (const FrozenDisplaySnapshot& s : snapshots) {
        // A snapshot without root pixels has no known place on the root and cannot anchor a
        // corner.
        if (s.rootPixels.isEmpty())
            continue;
        if (ScreenSpace::holdsPointer(s.screenFrame, topLeft))
            first = &s;
        if (s.screenFrame.contains(lastPixel))
            last = &s;
    }
    if (!first || !last)
        return std::nullopt;
    // Root pixels of a point, measured from the display's top edge, the one edge on a pixel
    // boundary in both spaces.
    const auto pixelOf = [](const FrozenDisplaySnapshot& s, QPointF p, auto round) {
        // For a display whose frame starts at x 1920, with root pixels from 1920 and scale 1.5,
        // point 1930 becomes root pixel 1920 + 15 = 1935.
        const double k = s.pixelScaleFactor();
        const QRectF& f = s.screenFrame;
        return s.rootPixels.topLeft() +
               QPoint(int(round(k * (p.x() - f.left()))), int(round(k * (f.top() + f.height() - p.y()))));
    };
    const QPoint a = pixelOf(*first, topLeft, [](double v) { return std::floor(v + slack); });
    const QPoint b =
        pixelOf(*last, QPointF(r.right(), r.top()), [](double v) { return std::ceil(v - slack); });
    // The corners may come from different displays whose root pixels are arranged otherwise than
    // their points, so the end can fall before the start.
    if (b.x() <= a.x() || b.y() <= a.y())
        return std::nullopt;
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

namespace {

// One display's part of a selection spanning displays: its root pixels, and where it lies on the
// composite's canvas at the output scale.
struct RootPiece {
    // Not owned: points into the caller's snapshot map, which must stay unchanged while the pieces
    // are in use.
    const FrozenDisplaySnapshot* snapshot = nullptr;
    QRect pixels;
    // Empty until layRootPieces sets its size and then its position, in canvas pixels with y
    // running down.
    QRect placed{};
};

// Lays the pieces on a canvas at scale `M`, each grown by M over its own scale. A piece that
// starts at the selection's edge starts at the canvas's; one that starts at a seam follows the
// piece it meets there, so the parts touch as their pixels do on the root (their points need
// not). Returns the canvas size.
QSize layRootPieces(std::vector<RootPiece>& pieces, const QRect& root, double M) {
    // All sizes are set before anything is placed, because a piece's position is read from the far
    // edge of its placed neighbour.
    for (RootPiece& p : pieces) {
        const double k = M / p.snapshot->pixelScaleFactor();
        p.placed.setSize(QSize(CGRectMath::pixelCount(k * p.pixels.width()),
                               CGRectMath::pixelCount(k * p.pixels.height())));
    }
    // Ends are exclusive: 0 to 100 and 100 to 200 do not overlap, so pieces that meet only at a
    // corner are not neighbours.
    const auto overlaps = [](int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; };
    // Along x, then along y: the pieces in order of their start, each placed after its neighbour.
    const auto lay = [&](bool alongX) {
        const auto start = [&](const QRect& r) { return alongX ? r.x() : r.y(); };
        const auto end = [&](const QRect& r) { return alongX ? r.x() + r.width() : r.y() + r.height(); };
        const auto across = [&](const QRect& r) {
            return alongX ? std::pair{r.y(), r.y() + r.height()} : std::pair{r.x(), r.x() + r.width()};
        };
        std::vector<RootPiece*> order;
        order.reserve(pieces.size());
        for (RootPiece& p : pieces)
            order.push_back(&p);
        // Pieces are not empty, so a neighbour ending where this piece starts has a smaller start
        // itself. Sorting by start therefore places it first.
        std::ranges::sort(order, {}, [&](const RootPiece* p) { return start(p->pixels); });
        for (RootPiece* p : order) {
            const double k = M / p->snapshot->pixelScaleFactor();
            // Met by no piece (a gap between the displays): as far from the edge as on the root.
            int at = int(std::lround(k * (start(p->pixels) - start(root))));
            // A piece at the selection's edge keeps position 0, as its distance from that edge is
            // zero.
            if (start(p->pixels) != start(root))
                for (const RootPiece* q : order) {
                    const auto [a0, a1] = across(p->pixels);
                    const auto [b0, b1] = across(q->pixels);
                    if (q != p && end(q->pixels) == start(p->pixels) && overlaps(a0, a1, b0, b1)) {
                        // Take two pieces 100 root pixels wide, side by side, at scales 1 and 2
                        // with M = 2. The left one is placed 200 wide, so the right one must start
                        // at 200; its own growth of 1 would give 100 and cover half of its
                        // neighbour.
                        at = end(q->placed);
                        break;
                    }
                }
            if (alongX)
                p->placed.moveLeft(at);
            else
                p->placed.moveTop(at);
        }
    };
    // The passes do not disturb each other: each moves pieces along its own axis and leaves their
    // sizes alone.
    lay(true);
    lay(false);
    QSize size(1, 1);
    for (const RootPiece& p : pieces)
        size = size.expandedTo(QSize(p.placed.x() + p.placed.width(), p.placed.y() + p.placed.height()));
    return size;
}

} // namespace

// Resamples to an exact pixel size, then clamps, tags and possibly sharpens. Gives nothing for a
// null image, a side below one pixel, or a fallback canvas that cannot be allocated.
std::optional<QImage> FrozenAreaCaptureSession::scaledImage(const QImage& image, int width, int height,
                                                            const std::optional<QString>& colorSpaceName) {
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    const QImage source = premultiplied(image);
    std::optional<QImage> filtered =
        ImageFilters::shared().resized(source, QSize(width, height), ImageFilters::Interpolation::lanczos);
    if (!filtered) {
        // Fall back to Qt's own smooth scaling.
        filtered = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (filtered->isNull())
            return std::nullopt;
        // A new QImage holds uninitialised pixels, and the default painting mode blends with what
        // is beneath.
        filtered->fill(Qt::transparent);
        QPainter painter(&*filtered);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), source);
    }
    QImage out = std::move(*filtered);
    clampColourToAlpha(out);
    // Tagged before sharpening, so that with no known name the sharpened copy can take the space
    // from this image.
    applyColorSpace(out, colorSpaceName, image);
    return sharpenPromotedImageIfUseful(out, colorSpaceName);
}

std::optional<QImage> FrozenAreaCaptureSession::sharpenedImage(const QImage& image,
                                                               const std::optional<QString>& colorSpaceName) {
    if (image.isNull())
        return std::nullopt;
    // The weights add up to 1 (10/6 - 4/6), so flat areas keep their value while edges gain
    // contrast: a pixel of 120 among four neighbours of 60 becomes 200 - 40 = 160.
    constexpr float edge = -1.0f / 6, centre = 10.0f / 6;
    auto filtered = ImageFilters::shared().convolved3x3(premultiplied(image),
                                                        {0, edge, 0, edge, centre, edge, 0, edge, 0});
    if (!filtered)
        return std::nullopt;
    QImage out = std::move(*filtered);
    clampColourToAlpha(out);
    applyColorSpace(out, colorSpaceName, image);
    return out;
}

// Sharpening is optional: an empty or too large image, or a failed filter, returns the input
// unchanged.
QImage FrozenAreaCaptureSession::sharpenPromotedImageIfUseful(const QImage& image,
                                                              const std::optional<QString>& colorSpaceName) {
    // Widened before multiplying, so that large dimensions cannot overflow an int.
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels < 1 || pixels > kMaxSharpenPixels)
        return image;
    return sharpenedImage(image, colorSpaceName).value_or(image);
}

// Brings an image up to scale `m` when its own scale `s` is lower; it never scales down. The
// returned scale tells what happened: 100 x 50 points at `s` 1 and `m` 2 become 200 x 100 pixels
// with scale 2, while a failed resample gives the input back with scale 1. An image that already
// has the target pixel size is also returned with `s`.
FrozenAreaCaptureSession::Promoted
FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(const QImage& image, const QSizeF& logicalSize,
                                                        double s, double m,
                                                        const std::optional<QString>& colorSpaceName) {
    const double t = std::max(s, m);
    const int width = CGRectMath::pixelCount(t * logicalSize.width());
    const int height = CGRectMath::pixelCount(t * logicalSize.height());
    if (t <= s + kScaleEpsilon || (image.width() == width && image.height() == height))
        return {image, s};
    if (auto scaled = scaledImage(image, width, height, colorSpaceName))
        return {*scaled, t};
    return {image, s};
}

std::expected<FrozenAreaCropResult, CaptureError>
FrozenAreaCaptureSession::cropImage(const AreaSelectionResult& selection,
                                    double minimumOutputScaleFactor) const {
    return cropImage(m_snapshots, selection, minimumOutputScaleFactor);
}

// Crops from the display `sel.displayID` names and cuts off whatever part of the selection reaches
// beyond it.
std::expected<FrozenAreaCropResult, CaptureError>
FrozenAreaCaptureSession::cropImage(const QHash<quint32, FrozenDisplaySnapshot>& snapshots,
                                    const AreaSelectionResult& sel, double m) {
    const auto outside = [] {
        return std::unexpected(
            CaptureError::captureFailed(CaptureErrorText::selectionOutsideDisplayBounds()));
    };
    const auto it = snapshots.constFind(sel.displayID);
    if (it == snapshots.cend())
        return outside();
    const FrozenDisplaySnapshot& snapshot = *it;
    const double s = snapshot.pixelScaleFactor();
    const QRectF F = snapshot.screenFrame;
    const QRectF bounds(0, 0, F.width(), F.height());
    const QRectF local = CGRectMath::intersection(sel.rect().translated(-F.topLeft()), bounds);
    if (CGRectMath::isEmpty(local))
        return outside();
    const QRect px = pixelsTouched(local, s, F.height(), snapshot.image.size());
    if (px.isEmpty())
        return outside();
    // The result reports the area of the pixels taken, not the selection as drawn: 10 to 20.5
    // points at scale 1.5 takes pixels 15 to 31, which is 10 to about 20.67. Promotion uses the
    // same size, so image and rectangle stay in proportion.
    const QRectF A = pointsOfPixels(px, s, F.height());
    const QImage crop = snapshot.image.copy(px);
    if (crop.isNull())
        return std::unexpected(CaptureError::captureFailed(CaptureErrorText::failedToCropCapturedImage()));
    const Promoted promoted = imageByPromotingScaleIfNeeded(crop, A.size(), s, m, snapshot.colorSpaceName);
    return FrozenAreaCropResult{promoted.image, promoted.scale,
                                QRectF(F.x() + A.x(), F.y() + A.y(), A.width(), A.height())};
}

std::expected<FrozenAreaCropResult, CaptureError>
FrozenAreaCaptureSession::cropCompositeImage(const AreaSelectionResult& selection,
                                             double minimumOutputScaleFactor) const {
    return cropCompositeImage(m_snapshots, selection, minimumOutputScaleFactor);
}

// Joins the parts of several displays into one image. The first route works in root pixels and is
// taken when the target carries them or rootPixelsSpanned can derive them; the second lays the
// parts out in points.
std::expected<FrozenAreaCropResult, CaptureError>
FrozenAreaCaptureSession::cropCompositeImage(const QHash<quint32, FrozenDisplaySnapshot>& snapshots,
                                             const AreaSelectionResult& sel, double m) {
    const auto outside = [] {
        return std::unexpected(
            CaptureError::captureFailed(CaptureErrorText::selectionOutsideDisplayBounds()));
    };
    const auto cropFailure = [] {
        return std::unexpected(CaptureError::captureFailed(CaptureErrorText::failedToCropCapturedImage()));
    };

    const QRectF R = sel.rect();
    // A selection that lists no displays counts as one on its single display.
    const QSet<quint32> wanted = sel.displayIDs.isEmpty() ? QSet<quint32>{sel.displayID} : sel.displayIDs;
    std::vector<const FrozenDisplaySnapshot*> candidates;
    const std::optional<QRect> given = sel.target.rootPixels();
    // Where both the selection and the snapshot have root pixels, those decide whether they meet;
    // otherwise their rectangles in points do.
    for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it)
        if (wanted.contains(it.key()) &&
            (given && !it->rootPixels.isEmpty() ? given->intersects(it->rootPixels)
                                                : CGRectMath::intersects(it->screenFrame, R)))
            candidates.push_back(&*it);
    if (candidates.empty())
        return outside();

    // The displays' points lie apart on a scaled desktop (each display's points start at its
    // first pixel), their root pixels do not: the composite is laid from the root's pixels the
    // selection spans (those its ends gave, where they did), each display's part brought to the
    // highest scale among them.
    if (const std::optional<QRect> root = given ? given : rootPixelsSpanned(snapshots, R)) {
        std::vector<RootPiece> pieces;
        // The output scale is the requested minimum or the highest scale among displays that
        // contribute pixels, whichever is larger. A candidate without pixels in the area does not
        // raise it.
        double M = m;
        for (const auto* c : candidates)
            if (const QRect px = c->rootPixels.intersected(*root); !px.isEmpty()) {
                pieces.push_back({c, px});
                M = std::max(M, c->pixelScaleFactor());
            }
        if (pieces.empty())
            return outside();
        const QSize size = layRootPieces(pieces, *root, M);
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        if (canvas.isNull())
            return cropFailure();
        canvas.fill(Qt::transparent);
        std::optional<QString> canvasSpace;
        {
            // The painter lives in its own scope, so painting has ended before the canvas is
            // tagged and returned.
            QPainter painter(&canvas);
            // Pixels replace what is on the canvas instead of blending with it, so a piece's alpha
            // arrives unchanged.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const RootPiece& piece : pieces) {
                const FrozenDisplaySnapshot& c = *piece.snapshot;
                if (!canvasSpace && (c.colorSpaceName == CaptureColorSpaces::sRGB ||
                                     c.colorSpaceName == CaptureColorSpaces::displayP3))
                    canvasSpace = c.colorSpaceName;
                // Root pixels become image pixels by subtracting the display's root origin: with
                // an origin at x 1920, a piece starting at 2000 is read from column 80.
                const QImage crop = c.image.copy(piece.pixels.translated(-c.rootPixels.topLeft()));
                // A part that cannot be copied leaves its place transparent; the other parts are
                // still drawn.
                if (crop.isNull())
                    continue;
                const double s = c.pixelScaleFactor();
                if (M > s + kScaleEpsilon) {
                    const Promoted promoted = imageByPromotingScaleIfNeeded(
                        crop, QSizeF(piece.pixels.size()) / s, s, M, c.colorSpaceName);
                    // A higher scale means the resample worked, and the image is drawn pixel for
                    // pixel. Otherwise the painter stretches the raw crop into the same place, so
                    // the layout holds either way.
                    if (promoted.scale > s + kScaleEpsilon) {
                        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                        painter.drawImage(piece.placed.topLeft(), promoted.image);
                        continue;
                    }
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    painter.drawImage(piece.placed, crop);
                    continue;
                }
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(piece.placed.topLeft(), crop);
            }
        }
        applyColorSpace(canvas, canvasSpace, QImage());
        // The size in points follows from the canvas, so image and rectangle agree at scale M. The
        // selection's left and upper edges are kept, and in y-up points any difference in height
        // moves the lower edge.
        const QSizeF points = QSizeF(size) / M;
        return FrozenAreaCropResult{
            canvas, M,
            QRectF(R.left(), R.top() + R.height() - points.height(), points.width(), points.height())};
    }

    // The layout in points, for when no root area is known. The output scale is the highest among
    // the candidates, and the selection is limited to the union of their frames.
    double M = m;
    QRectF U = CGRectMath::null();
    for (const auto* c : candidates) {
        M = std::max(M, c->pixelScaleFactor());
        U = CGRectMath::unionOf(U, c->screenFrame);
    }
    // Aligned to the grid of the output scale, so that the canvas size below comes from whole
    // pixels, except where an edge of the union cuts in.
    const QRectF T = pixelAlignedRect(CGRectMath::intersection(R, U), M, U);
    if (CGRectMath::isEmpty(T))
        return outside();
    std::vector<const FrozenDisplaySnapshot*> pieces;
    for (const auto* c : candidates)
        if (CGRectMath::intersects(c->screenFrame, T))
            pieces.push_back(c);
    if (pieces.empty())
        return outside();

    const int W = CGRectMath::pixelCount(M * T.width());
    const int H = CGRectMath::pixelCount(M * T.height());
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return cropFailure();
    canvas.fill(Qt::transparent);
    std::optional<QString> canvasSpace;
    for (const auto* p : pieces)
        if (p->colorSpaceName == CaptureColorSpaces::sRGB ||
            p->colorSpaceName == CaptureColorSpaces::displayP3) {
            canvasSpace = p->colorSpaceName;
            break;
        }
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const auto* p : pieces) {
            const QRectF F = p->screenFrame;
            const double s = p->pixelScaleFactor();
            // Aligned to this display's own pixels, which may be coarser than the canvas grid;
            // pixelRect then has little left to round.
            const QRectF Q = pixelAlignedRect(CGRectMath::intersection(T, F).translated(-F.topLeft()), s,
                                              QRectF(0, 0, F.width(), F.height()));
            if (CGRectMath::isEmpty(Q))
                continue;
            const QRect px = pixelRect(Q, s, F.height(), p->image.size());
            if (px.isEmpty())
                continue;
            const QImage crop = p->image.copy(px);
            const QRectF G(F.x() + Q.x(), F.y() + Q.y(), Q.width(), Q.height());
            // Canvas pixels have a bottom-left origin in the layout; QImage rows run top-down.
            const QRectF Dup = CGRectMath::integral(
                QRectF(M * (G.left() - T.left()), M * (G.top() - T.top()), M * G.width(), M * G.height()));
            // Flips y for QImage: on a canvas 400 pixels high, a part 50 high lying 100 above the
            // bottom starts at row 250.
            const QRectF D(Dup.x(), H - Dup.y() - Dup.height(), Dup.width(), Dup.height());
            if (M > s + kScaleEpsilon) {
                const Promoted promoted =
                    imageByPromotingScaleIfNeeded(crop, Q.size(), s, M, p->colorSpaceName);
                // As in the root layout, an unchanged scale means no resampled image, and the crop
                // is stretched into its place instead.
                if (promoted.scale > s + kScaleEpsilon) {
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    painter.drawImage(D.topLeft(), promoted.image);
                } else {
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    painter.drawImage(D, crop);
                }
            } else {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                // Drawn into the whole rectangle rather than at its corner, as rounding to whole
                // canvas pixels can make it differ from the crop's size.
                painter.drawImage(D, crop);
            }
        }
    }
    applyColorSpace(canvas, canvasSpace, QImage());
    return FrozenAreaCropResult{canvas, M, T};
}

// Prefers the stated scale if the image size fits it, and otherwise measures it: a 3000 x 2000
// image on a 1500 x 1000 point frame gives 2. The larger of the two ratios is used. With an empty
// frame or a null image there is nothing to measure, and the stated scale, raised to at least 1,
// keeps later divisions away from zero.
double FrozenDisplaySnapshot::pixelScaleFactor() const {
    if (CaptureGeometry::isFrameAtScale(image.size(), screenFrame.size(), scaleFactor))
        return scaleFactor;
    double best = 0;
    if (screenFrame.width() > 0)
        best = std::max(best, image.width() / screenFrame.width());
    if (screenFrame.height() > 0)
        best = std::max(best, image.height() / screenFrame.height());
    if (std::isfinite(best) && best > 0)
        return best;
    return std::max(1.0, scaleFactor);
}
