/*
 * Resolves a drag into one bar for each text line it covers. resolve finds the lines under both
 * ends, checks that the pointer kept to the band they span, walks the chain of adjacent lines
 * between them and snaps the two outer ends to word edges. The lines must be sorted from top to
 * bottom, since the chain steps by index and the lower index is read as the start of the text.
 */
#include "Features/Annotate/Services/AnnotateTextSnapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

// The inset equals the radius of the round caps. A bar 100 by 12 gives points 6 in from each end
// and a stroke width of 4, tripled to 12 when painted. In a bar narrower than it is tall, both
// points meet at the centre.
QList<QPointF> AnnotateTextSnapSegment::highlightPoints() const {
    const double k = std::min(rect.width() / 2, rect.height() / 2);
    const double midY = rect.center().y();
    return {QPointF(rect.left() + k, midY), QPointF(rect.right() - k, midY)};
}

double AnnotateTextSnapSegment::strokeWidth() const {
    return std::max(rect.height() / 3, 0.5);
}

namespace {

// QRectF's top() is the smaller y, which is the bottom edge in these y-up coordinates.
double snapMinY(const QRectF& r) {
    return r.top();
}
double snapMaxY(const QRectF& r) {
    return r.bottom();
}

double verticalSlack(const AnnotateTextLine& line, double tol) {
    return std::max(0.6 * line.bounds.height(), tol);
}

// Among the lines within vertical reach, one that p is horizontally over beats one it is beside,
// and only then does the nearer centre win. This picks the right column when two have lines at the
// same height. Equal distances keep the earlier line.
std::optional<qsizetype> lineIndex(QPointF p, const QList<AnnotateTextLine>& lines, double tol) {
    std::optional<qsizetype> best;
    bool bestInside = false;
    double bestDistance = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF& b = lines[i].bounds;
        const double slack = verticalSlack(lines[i], tol);
        if (p.y() < snapMinY(b) - slack || p.y() > snapMaxY(b) + slack)
            continue;
        const bool inside = p.x() >= b.left() - tol && p.x() <= b.right() + tol;
        const double distance = std::abs(p.y() - b.center().y());
        const bool better =
            !best || (inside && !bestInside) || (inside == bestInside && distance < bestDistance);
        if (better) {
            best = i;
            bestInside = inside;
            bestDistance = distance;
        }
    }
    return best;
}

// The band runs from the lowest to the highest reach of the given lines, gaps included. Some
// wobble is allowed: of 10 points, 8 inside pass and 6 do not.
bool pathStaysWithinBand(const QList<QPointF>& points, const QList<AnnotateTextLine>& lines, double tol) {
    if (points.isEmpty())
        return true;
    if (lines.isEmpty())
        return false;
    double low = 0, high = 0;
    bool first = true;
    for (const auto& line : lines) {
        const double slack = verticalSlack(line, tol);
        const double l = snapMinY(line.bounds) - slack;
        const double h = snapMaxY(line.bounds) + slack;
        low = first ? l : std::min(low, l);
        high = first ? h : std::max(high, h);
        first = false;
    }
    const auto inside =
        std::count_if(points.begin(), points.end(), [&](QPointF p) { return p.y() >= low && p.y() <= high; });
    return double(inside) >= 0.7 * double(points.size());
}

bool areConsecutiveLines(const QRectF& a, const QRectF& b) {
    const bool overlap = std::min(a.right(), b.right()) > std::max(a.left(), b.left());
    const double gap = std::max(0.0, std::max(snapMinY(a), snapMinY(b)) - std::min(snapMaxY(a), snapMaxY(b)));
    return overlap && gap <= 1.5 * std::max(a.height(), b.height());
}

// Stops at the first break, so the chain may end before `to`, but it holds at least `from`.
// Sorting puts an upward walk back into reading order.
QList<qsizetype> connectedChain(qsizetype from, qsizetype to, const QList<AnnotateTextLine>& lines) {
    QList<qsizetype> chain{from};
    const qsizetype step = to > from ? 1 : -1;
    for (qsizetype i = from; i != to;) {
        const qsizetype next = i + step;
        if (!areConsecutiveLines(lines[i].bounds, lines[next].bounds))
            break;
        chain.append(next);
        i = next;
    }
    std::sort(chain.begin(), chain.end());
    return chain;
}

double medianHeight(const QList<qsizetype>& indices, const QList<AnnotateTextLine>& lines) {
    QList<double> heights;
    for (auto i : indices)
        heights.append(lines[i].bounds.height());
    if (heights.isEmpty())
        return 0;
    std::sort(heights.begin(), heights.end());
    const qsizetype n = heights.size();
    return n % 2 == 1 ? heights[n / 2] : (heights[n / 2 - 1] + heights[n / 2]) / 2;
}

double snappedX(double x, const AnnotateTextLine& line, double tol) {
    const double clamped = std::clamp(x, line.bounds.left(), line.bounds.right());
    const double reach = std::max(0.75 * line.bounds.height(), tol);
    std::optional<double> best;
    double bestDistance = 0;
    for (double edge : line.wordEdges) {
        const double d = std::abs(edge - clamped);
        if (d <= reach && (!best || d < bestDistance)) {
            best = edge;
            bestDistance = d;
        }
    }
    return best.value_or(clamped);
}

} // namespace

namespace AnnotateTextSnapping {

QList<AnnotateTextSnapSegment> resolve(QPointF start, QPointF current, const QList<QPointF>& path,
                                       const AnnotateTextLineProfile& profile, double tol,
                                       double heightScale) {
    const auto& lines = profile.lines;
    if (lines.isEmpty() || std::abs(current.x() - start.x()) < minimumDragWidth)
        return {};
    const auto startLine = lineIndex(start, lines, tol);
    if (!startLine)
        return {};
    // A pointer that has left all lines counts as still on the starting line.
    const qsizetype endLine = lineIndex(current, lines, tol).value_or(*startLine);
    QList<QPointF> tested = path;
    tested.append(current);
    if (!pathStaysWithinBand(tested, {lines[*startLine], lines[endLine]}, tol))
        return {};
    const auto chain = connectedChain(*startLine, endLine, lines);
    const qsizetype first = chain.first();
    const qsizetype last = chain.last();
    // Dragging to a lower index means dragging up the page, so the current point then marks where
    // the text begins.
    const bool backwards = endLine < *startLine;
    const double begin = backwards ? current.x() : start.x();
    const double end = backwards ? start.x() : current.x();
    // All bars share one height, so lines with and without tall letters look even.
    const double h = std::max(1.0, medianHeight(chain, lines) * heightScale);
    QList<AnnotateTextSnapSegment> segments;
    for (auto i : chain) {
        const auto& line = lines[i];
        double left = i == first ? snappedX(begin, line, tol) : line.bounds.left();
        double right = i == last ? snappedX(end, line, tol) : line.bounds.right();
        // Only a chain of one line can have its ends crossed, by a drag from right to left. In
        // longer chains each outer line runs to its own far edge.
        if (chain.size() == 1 && left > right)
            std::swap(left, right);
        if (right - left >= minimumSegmentWidth)
            segments.append({QRectF(left, line.bounds.center().y() - h / 2, right - left, h)});
    }
    return segments;
}

} // namespace AnnotateTextSnapping
