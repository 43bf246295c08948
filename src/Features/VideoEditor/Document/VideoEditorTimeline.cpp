/*
 * Holds a movie's kept range, zoom segments and speed segments, and carries out the edits on them.
 * An edit fits its values into the movie, and enabled speed segments beside each other, stores
 * them, and hands the history an action with what is needed to take it back. The revert overloads
 * write those recorded values back directly and record nothing. The speed map is derived from the
 * kept range and the speed segments, so a change to either has to drop the cached one;
 * speedTimeMap builds it again when asked. inconsistency checks the rules that the edits are meant
 * to keep.
 */
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"

#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"
#include "Features/VideoEditor/Models/SegmentCoding.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The shortest length that the zoom and speed edits give a segment.
constexpr double minimumSegmentSeconds = 0.5;

QString twoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

// Not-a-number is caught first, because std::clamp would hand it back unchanged: its comparisons
// are all false.
double unitCoordinate(double v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

template <typename S> void eraseAll(std::vector<S>& list, const QUuid& id) {
    std::erase_if(list, [&](const S& s) { return s.id == id; });
}

// Overwrites the segment where it stands, so the order of the list is kept; false when the
// identifier is not in it.
template <typename S> bool replaceFirst(std::vector<S>& list, const S& by) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const S& s) { return s.id == by.id; });
    if (it == list.end())
        return false;
    *it = by;
    return true;
}

} // namespace

template <typename S>
typename std::vector<S>::iterator VideoEditorTimeline::find(std::vector<S>& list, const QUuid& id) {
    return std::find_if(list.begin(), list.end(), [&](const S& s) { return s.id == id; });
}

// A length that is not numeric becomes zero, so the trims and the later arithmetic start from a
// real time.
void VideoEditorTimeline::setDuration(MediaTime duration) {
    m_duration = duration.isNumeric() ? duration : MediaTime::zero();
    setTrim(MediaTime::zero(), m_duration);
}

// Writes both ends and drops the map built from them in one place. It does not clamp; a caller
// passes values that are already in range.
void VideoEditorTimeline::setTrim(MediaTime start, MediaTime end) {
    m_trimStart = start;
    m_trimEnd = end;
    m_cachedSpeedTimeMap.reset();
}

// Swapping the list and dropping the map belong together here. Code that changes m_speedSegments
// in place, such as updateSpeed, has to reset the map itself.
void VideoEditorTimeline::setSpeedSegments(std::vector<SpeedSegment> segments) {
    m_speedSegments = std::move(segments);
    m_cachedSpeedTimeMap.reset();
}

// --- kept range

std::optional<MediaTime> VideoEditorTimeline::setTrimStart(MediaTime requested, bool recordUndo,
                                                           MediaTime playhead) {
    const MediaTime old = m_trimStart;
    // With the end at 10 s and a minimum of 600/600, or 1 s, a request for 9.5 s becomes 9 s. In a
    // movie shorter than 1 s the upper bound lies below zero, so there is no result and the start
    // stays.
    const auto clamped = requested.clamped(MediaTime::zero(), m_trimEnd - minimumTrimLength);
    if (!clamped)
        return std::nullopt;
    setTrim(*clamped, m_trimEnd);
    // A request clamped back to the present value leaves no step, so undo has no entry without an
    // effect.
    if (recordUndo && *clamped != old)
        m_history.record(EditorAction::TrimStart{old, *clamped});
    if (playhead < m_trimStart)
        return m_trimStart;
    return std::nullopt;
}

std::optional<MediaTime> VideoEditorTimeline::setTrimEnd(MediaTime requested, bool recordUndo,
                                                         MediaTime playhead) {
    const MediaTime old = m_trimEnd;
    // The mirror of the start: with a start at 3 s in a 10 s movie, the end may lie from 4 s to 10
    // s.
    const auto clamped = requested.clamped(m_trimStart + minimumTrimLength, m_duration);
    if (!clamped)
        return std::nullopt;
    setTrim(m_trimStart, *clamped);
    if (recordUndo && *clamped != old)
        m_history.record(EditorAction::TrimEnd{old, *clamped});
    if (playhead > m_trimEnd)
        return m_trimEnd;
    return std::nullopt;
}

// --- zoom segments

QUuid VideoEditorTimeline::addZoom(double time, bool hasMouseTrackingData) {
    const ZoomType type = hasMouseTrackingData ? ZoomType::auto_ : ZoomType::manual;
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Adding zoom segment"),
             LogContext{{QStringLiteral("time"), twoDecimals(time)}, {QStringLiteral("type"), toRaw(type)}});
    // The zoom is centred on the time, but does not start before zero: added at 5 s it asks for 4
    // to 6 s, added at 0.4 s for 0 to 2 s. The movie's length is applied to that range last.
    const ZoomSegment segment = ZoomSegment({.id = QUuid::createUuid(),
                                             .startTime = std::max(time - addedZoomSeconds / 2, 0.0),
                                             .duration = addedZoomSeconds,
                                             .zoomLevel = 2,
                                             .zoomCenter = {0.5, 0.5},
                                             .zoomType = type,
                                             .followSpeed = 0.55,
                                             .focusMargin = 0.45,
                                             .isEnabled = true})
                                    .clamped(durationSeconds());
    m_zoomSegments.push_back(segment);
    setSelectedZoomId(segment.id);
    m_history.record(EditorAction::AddZoom{segment});
    return segment.id;
}

void VideoEditorTimeline::updateZoom(const QUuid& id, const ZoomChange& change) {
    const auto it = find(m_zoomSegments, id);
    if (it == m_zoomSegments.end())
        return;
    // The earlier value is copied before the element is overwritten, since the undo step needs
    // both. The comparison uses the clamped result, so a drag pushed further against a limit
    // records nothing new.
    const ZoomSegment old = *it;
    const ZoomSegment s = changedZoom(old, change);
    *it = s;
    if (s != old)
        m_history.record(EditorAction::UpdateZoom{old, s});
}

// Works on its own copy and leaves fields without a change untouched, so moving the start alone
// keeps the length. The start has to be settled before the duration, whose limit is the room from
// that start to the end of the movie.
ZoomSegment VideoEditorTimeline::changedZoom(ZoomSegment s, const ZoomChange& change) const {
    const double D = durationSeconds();
    if (change.startTime) {
        // In a 10 s movie a start of 12 s becomes 9.5 s; a duration of 3 s given with it then
        // becomes 0.5 s.
        const double start = std::min(*change.startTime, D - 0.5);
        // In a movie shorter than half a second the limit above is negative, and the start falls
        // back to zero.
        s.startTime = std::isnan(start) || start < 0 ? 0 : start;
    }
    if (change.duration) {
        const double length = std::min(*change.duration, D - s.startTime);
        // The minimum is applied last and wins over the room left: in a movie of 0.3 s the length
        // is still 0.5 s.
        s.duration = std::isnan(length) || length < minimumSegmentSeconds ? minimumSegmentSeconds : length;
    }
    if (change.zoomLevel)
        s.zoomLevel = AutoFocusSettings::clampZoomLevel(*change.zoomLevel);
    if (change.zoomCenter)
        s.zoomCenter = {unitCoordinate(change.zoomCenter->x()), unitCoordinate(change.zoomCenter->y())};
    if (change.zoomType)
        s.zoomType = *change.zoomType;
    if (change.followSpeed)
        s.followSpeed = AutoFocusSettings::clampFollowSpeed(*change.followSpeed);
    if (change.focusMargin)
        s.focusMargin = AutoFocusSettings::clampFocusMargin(*change.focusMargin);
    if (change.isEnabled)
        s.isEnabled = *change.isEnabled;
    return s;
}

void VideoEditorTimeline::removeZoom(const QUuid& id) {
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Removing zoom segment"),
             LogContext{{QStringLiteral("id"), SegmentCoding::uuidText(id)}});
    const auto it = find(m_zoomSegments, id);
    if (it == m_zoomSegments.end())
        return;
    // The whole segment is copied before it is erased, because undo puts back this copy with its
    // old identifier.
    const ZoomSegment removed = *it;
    eraseAll(m_zoomSegments, id);
    if (m_selectedZoomId == id)
        m_selectedZoomId.reset();
    m_history.record(EditorAction::RemoveZoom{removed});
}

void VideoEditorTimeline::removeAllZooms() {
    // The group makes one undo step of the single removals. They go last first because undo
    // appends: A, B, C leave as C, B, A and return as A, B, C.
    m_history.beginGroup();
    while (!m_zoomSegments.empty()) {
        const QUuid id = m_zoomSegments.back().id; // a copy: the removal frees the element
        removeZoom(id);
    }
    m_history.endGroup();
}

// Goes through updateZoom, so the switch is recorded like other zoom edits.
void VideoEditorTimeline::toggleZoomEnabled(const QUuid& id) {
    const auto it = find(m_zoomSegments, id);
    if (it != m_zoomSegments.end())
        updateZoom(id, ZoomChange{.isEnabled = !it->isEnabled});
}

void VideoEditorTimeline::setZoomMode(const QUuid& id, ZoomType type, bool hasMouseTrackingData) {
    if (type == ZoomType::auto_ && !hasMouseTrackingData)
        return;
    updateZoom(id, ZoomChange{.zoomType = type});
}

// Looks the identifier up anew and returns a copy, so later edits do not change what the caller
// holds.
std::optional<ZoomSegment> VideoEditorTimeline::selectedZoomSegment() const {
    if (!m_selectedZoomId)
        return std::nullopt;
    const auto it = std::find_if(m_zoomSegments.begin(), m_zoomSegments.end(),
                                 [&](const ZoomSegment& s) { return s.id == *m_selectedZoomId; });
    return it == m_zoomSegments.end() ? std::nullopt : std::optional(*it);
}

std::optional<ZoomSegment> VideoEditorTimeline::activeZoomSegment(double time) const {
    return ZoomCalculator::activeSegment(time, m_zoomSegments);
}

// --- speed segments

std::optional<VideoEditorTimeline::Room>
VideoEditorTimeline::clampedSpeedRange(double lower, double upper, std::optional<QUuid> excluding) const {
    // Finds the free room for a speed segment. The request is cut to the kept range, then each
    // other enabled segment pushes in the edge on its side of the request's middle; one that
    // covers the middle refuses the request.
    const double ts = m_trimStart.seconds().value_or(0), te = m_trimEnd.seconds().value_or(0);
    // A reversed or not-a-number request is no range.
    if (!(te - ts >= minimumSegmentSeconds) || !(lower <= upper))
        return std::nullopt;
    double lo = std::max(lower, ts), hi = std::min(upper, te);
    // Fixed before the neighbours narrow the range, so their order in the list does not decide on
    // which side they count. A request for 2 to 6 s has its middle at 4 s; a neighbour at 5 to 8 s
    // moves the upper edge to 5 s and leaves 2 to 5 s.
    const double mid = (lo + hi) / 2;
    for (const SpeedSegment& other : m_speedSegments) {
        // The excluded segment is the one being edited, which must not be blocked by its own old
        // place. Without an exclusion no identifier matches.
        if (!other.isEnabled || other.id == excluding)
            continue;
        const double s = std::max(ts, other.startTime), e = std::min(other.startTime + other.duration, te);
        // A neighbour wholly outside the kept range takes no room from it.
        if (s >= e)
            continue;
        if (e <= mid)
            lo = std::max(lo, e);
        else if (mid <= s)
            hi = std::min(hi, s);
        else
            return std::nullopt;
    }
    // A request beyond the kept range leaves the edges crossed; the negative difference is refused
    // here as well.
    if (hi - lo >= minimumSegmentSeconds)
        return Room{lo, hi - lo};
    return std::nullopt;
}

std::optional<QUuid> VideoEditorTimeline::addSpeed(double lower, double upper, double rate) {
    const auto room = clampedSpeedRange(lower, upper, std::nullopt);
    if (!room) {
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Speed segment add rejected (no room)"));
        return std::nullopt;
    }
    const double clampedRate = SpeedSegment::clampRate(rate);
    const SpeedSegment segment(QUuid::createUuid(), std::max(room->start, 0.0),
                               std::max(room->duration, minimumSegmentSeconds), clampedRate, true);
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Adding speed segment"),
             LogContext{{QStringLiteral("start"), twoDecimals(room->start)},
                        {QStringLiteral("rate"), twoDecimals(clampedRate)}});
    // The list is changed as a copy and put back through setSpeedSegments, so the old map goes
    // with the old list.
    auto segments = m_speedSegments;
    segments.push_back(segment);
    setSpeedSegments(std::move(segments));
    setSelectedSpeedId(segment.id);
    m_history.record(EditorAction::AddSpeed{segment});
    return segment.id;
}

std::optional<SpeedSegment> VideoEditorTimeline::speedInMovie(SpeedSegment s) const {
    const double D = durationSeconds();
    // This test has to precede the clamps: std::clamp needs its upper bound at or above the lower
    // one, which holds only when the movie lasts at least the minimum.
    if (!(D >= minimumSegmentSeconds) || !std::isfinite(s.startTime) || !std::isfinite(s.duration))
        return std::nullopt;
    // In a 10 s movie a segment at 9.8 s lasting 4 s becomes one at 9.5 s lasting 0.5 s. The start
    // goes first, since it decides how much length is left.
    s.startTime = std::clamp(s.startTime, 0.0, D - minimumSegmentSeconds);
    s.duration = std::clamp(s.duration, minimumSegmentSeconds, D - s.startTime);
    s.rate = SpeedSegment::clampRate(s.rate);
    return s;
}

void VideoEditorTimeline::addSegments(const std::vector<ZoomSegment>& zooms,
                                      const std::vector<SpeedSegment>& speeds) {
    m_history.beginGroup();
    for (const ZoomSegment& z : zooms) {
        // Each field is passed as a change, so a given zoom runs through the same clamps as an
        // edited one.
        ZoomSegment segment = changedZoom(z, {z.startTime, z.duration, z.zoomLevel, z.zoomCenter, z.zoomType,
                                              z.followSpeed, z.focusMargin, z.isEnabled});
        // Fresh identifiers keep the list unique, even when the same segments are added twice.
        segment.id = QUuid::createUuid();
        m_zoomSegments.push_back(segment);
        m_history.record(EditorAction::AddZoom{segment});
    }
    for (const SpeedSegment& given : speeds) {
        auto segment = speedInMovie(given);
        // Lost here is only a segment with a start or length that is not finite, or any segment
        // when the movie is shorter than the minimum.
        if (!segment)
            continue;
        segment->id = QUuid::createUuid();
        // An enabled segment keeps clear of the enabled ones before it, as an added one does.
        const bool clear =
            std::none_of(m_speedSegments.begin(), m_speedSegments.end(), [&](const SpeedSegment& o) {
                // The strict comparisons let segments touch: 2 to 4 s and 4 to 6 s do not overlap.
                return o.isEnabled && o.startTime < segment->endTime() && segment->startTime < o.endTime();
            });
        if (segment->isEnabled && !clear) {
            // Asked only on a conflict, because this search also cuts to the kept range. A segment
            // that is clear of the others keeps its place even outside that range.
            const auto room = clampedSpeedRange(segment->startTime, segment->endTime(), std::nullopt);
            if (room) {
                segment->startTime = room->start;
                segment->duration = room->duration;
            }
            // With no room left it is kept, switched off, rather than lost.
            segment->isEnabled = room.has_value();
        }
        // Appended at once, so the next given segment is checked against this one too.
        m_speedSegments.push_back(*segment);
        m_history.record(EditorAction::AddSpeed{*segment});
    }
    // The loop writes straight into m_speedSegments, so the map is dropped here, after the last of
    // them.
    m_cachedSpeedTimeMap.reset();
    m_history.endGroup();
}

void VideoEditorTimeline::updateSpeed(const QUuid& id, std::optional<double> rate,
                                      std::optional<double> startTime, std::optional<double> duration) {
    const auto it = find(m_speedSegments, id);
    if (it == m_speedSegments.end())
        return;
    const SpeedSegment old = *it;
    SpeedSegment s = old;
    if (rate)
        s.rate = SpeedSegment::clampRate(*rate);
    if (startTime || duration) {
        const double start = startTime.value_or(old.startTime);
        // A start without a duration moves the segment at its old length: one at 2 to 4 s given
        // the start 5 asks for 5 to 7 s. A duration alone moves only the end that is asked for.
        const auto room = clampedSpeedRange(start, start + duration.value_or(old.duration), id);
        // Nothing has been written to the list yet, so a refusal also drops a rate given in the
        // same call.
        if (!room)
            return;
        s.startTime = room->start;
        s.duration = room->duration;
    }
    if (s == old)
        return;
    *it = s;
    m_cachedSpeedTimeMap.reset();
    m_history.record(EditorAction::UpdateSpeed{old, s});
}

void VideoEditorTimeline::toggleSpeedEnabled(const QUuid& id) {
    const auto it = find(m_speedSegments, id);
    if (it == m_speedSegments.end())
        return;
    const SpeedSegment old = *it;
    SpeedSegment s = old;
    s.isEnabled = !old.isEnabled;
    // Another segment may have taken the place while this one was off, so switching it on looks
    // for room again and may bring it back shorter. Switching off needs no room and keeps place
    // and length.
    if (s.isEnabled) {
        const auto room = clampedSpeedRange(old.startTime, old.endTime(), id);
        if (!room)
            return;
        s.startTime = room->start;
        s.duration = room->duration;
    }
    *it = s;
    m_cachedSpeedTimeMap.reset();
    m_history.record(EditorAction::UpdateSpeed{old, s});
}

void VideoEditorTimeline::removeSpeed(const QUuid& id) {
    const auto it = find(m_speedSegments, id);
    if (it == m_speedSegments.end())
        return;
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Removing speed segment"),
             LogContext{{QStringLiteral("id"), SegmentCoding::uuidText(id)}});
    // Copied now, as the iterator points into the list that setSpeedSegments replaces.
    const SpeedSegment removed = *it;
    auto segments = m_speedSegments;
    eraseAll(segments, id);
    setSpeedSegments(std::move(segments));
    if (m_selectedSpeedId == id)
        m_selectedSpeedId.reset();
    m_history.record(EditorAction::RemoveSpeed{removed});
}

void VideoEditorTimeline::removeAllSpeeds() {
    // Last first: undo puts each back at the end, so the list returns in its order.
    m_history.beginGroup();
    while (!m_speedSegments.empty()) {
        const QUuid id = m_speedSegments.back().id; // a copy: the removal frees the element
        removeSpeed(id);
    }
    m_history.endGroup();
}

std::optional<SpeedSegment> VideoEditorTimeline::selectedSpeedSegment() const {
    if (!m_selectedSpeedId)
        return std::nullopt;
    const auto it = std::find_if(m_speedSegments.begin(), m_speedSegments.end(),
                                 [&](const SpeedSegment& s) { return s.id == *m_selectedSpeedId; });
    return it == m_speedSegments.end() ? std::nullopt : std::optional(*it);
}

// A segment that is off or has the rate 1 does not alter the length, so effectiveOutputDuration
// can then take the trimmed duration without building a map.
bool VideoEditorTimeline::hasSpeedSegments() const {
    return std::any_of(m_speedSegments.begin(), m_speedSegments.end(),
                       [](const SpeedSegment& s) { return s.isEnabled && s.rate != 1; });
}

// Built at the first request after a change, which is why the cache is mutable. The returned
// reference lasts only until the next edit of the kept range or the speed segments resets it, so
// it should not be held across edits.
const SpeedTimeMap& VideoEditorTimeline::speedTimeMap() const {
    if (!m_cachedSpeedTimeMap)
        m_cachedSpeedTimeMap.emplace(m_speedSegments, m_trimStart.seconds().value_or(0),
                                     m_trimEnd.seconds().value_or(0));
    return *m_cachedSpeedTimeMap;
}

MediaTime VideoEditorTimeline::effectiveOutputDuration() const {
    if (hasSpeedSegments())
        return speedTimeMap().scaledMediaDuration();
    return trimmedDuration();
}

// The recorded value goes back without a clamp, since it was the start in force before the edit,
// and the end stays as it is.
void VideoEditorTimeline::revert(const EditorAction::TrimStart& edit) {
    setTrim(edit.old, m_trimEnd);
}

void VideoEditorTimeline::revert(const EditorAction::TrimEnd& edit) {
    setTrim(m_trimStart, edit.old);
}

// The selection must go along with the segment, or it would name one that is no longer on the
// timeline.
void VideoEditorTimeline::revert(const EditorAction::AddZoom& edit) {
    eraseAll(m_zoomSegments, edit.segment.id);
    if (m_selectedZoomId == edit.segment.id)
        m_selectedZoomId.reset();
}

// A block brought back or put back is selected, as it was when it was edited: a second Delete
// takes it again, instead of nothing.
void VideoEditorTimeline::revert(const EditorAction::RemoveZoom& edit) {
    // The segment returns at the end of the list, whatever its place was; the removal of all zooms
    // counts on this.
    m_zoomSegments.push_back(edit.segment);
    setSelectedZoomId(edit.segment.id);
}

void VideoEditorTimeline::revert(const EditorAction::UpdateZoom& edit) {
    // The segment keeps its place in the list, unlike one brought back after a removal.
    replaceFirst(m_zoomSegments, edit.old);
    setSelectedZoomId(edit.old.id);
}

void VideoEditorTimeline::revert(const EditorAction::AddSpeed& edit) {
    auto segments = m_speedSegments;
    eraseAll(segments, edit.segment.id);
    setSpeedSegments(std::move(segments));
    if (m_selectedSpeedId == edit.segment.id)
        m_selectedSpeedId.reset();
}

void VideoEditorTimeline::revert(const EditorAction::RemoveSpeed& edit) {
    auto segments = m_speedSegments;
    segments.push_back(edit.segment);
    setSpeedSegments(std::move(segments));
    setSelectedSpeedId(edit.segment.id);
}

// The action holds the whole earlier segment, with its enabled state, so this one overload takes
// back both updateSpeed and toggleSpeedEnabled.
void VideoEditorTimeline::revert(const EditorAction::UpdateSpeed& edit) {
    auto segments = m_speedSegments;
    replaceFirst(segments, edit.old);
    setSpeedSegments(std::move(segments));
    setSelectedSpeedId(edit.old.id);
}

// Clearing a selection leaves m_lastSelected as it is, hence the fallback: with both kinds
// selected, the speed last, clearing the speed gives the zoom.
std::optional<VideoEditorTimeline::BlockRef> VideoEditorTimeline::lastSelectedBlock() const {
    const std::optional<BlockRef> zoom =
        m_selectedZoomId ? std::optional(BlockRef{BlockKind::zoom, *m_selectedZoomId}) : std::nullopt;
    const std::optional<BlockRef> speed =
        m_selectedSpeedId ? std::optional(BlockRef{BlockKind::speed, *m_selectedSpeedId}) : std::nullopt;
    if (m_lastSelected == BlockKind::speed)
        return speed ? speed : zoom;
    return zoom ? zoom : speed;
}

// The first failed test ends the check, so later ones build on earlier ones: once the kept range
// has passed, start and end hold values and can be used freely below.
QString VideoEditorTimeline::inconsistency() const {
    // Segments meet where one's end is the other's start; sums of seconds may differ in the last bits.
    constexpr double slack = 1e-9;
    const double D = durationSeconds();
    const auto start = m_trimStart.seconds(), end = m_trimEnd.seconds();
    if (!start || !end || *start < 0 || *end > D + slack || *end < *start)
        return QStringLiteral("kept range %1...%2 outside the movie of %3 s")
            .arg(start.value_or(-1))
            .arg(end.value_or(-1))
            .arg(D);
    // A movie of 0.4 s can only be kept whole, so 0.4 s is then the least length in place of 1 s.
    const double shortest = std::min(minimumTrimLength.seconds().value_or(1), D);
    if (*end - *start < shortest - slack)
        return QStringLiteral("kept range %1...%2 shorter than %3 s").arg(*start).arg(*end).arg(shortest);
    QList<QUuid> ids;
    // A zoom starts inside the movie; moved later without a new length it may reach past the end.
    for (const ZoomSegment& zoom : m_zoomSegments) {
        // Tests that the good case holds and negates it, so a start that is not a number fails as
        // well.
        if (!(zoom.startTime >= 0 && zoom.startTime <= std::max(D - minimumSegmentSeconds, 0.0) + slack))
            return QStringLiteral("zoom starting at %1 s outside the movie of %2 s")
                .arg(zoom.startTime)
                .arg(D);
        if (!(zoom.duration >= std::min(minimumSegmentSeconds, D) - slack && std::isfinite(zoom.duration)))
            return QStringLiteral("zoom at %1 s lasting %2 s").arg(zoom.startTime).arg(zoom.duration);
        // The values the zoom controls clamp stand as their own clamp leaves them.
        const ZoomSegment clamped = changedZoom(zoom, {.zoomLevel = zoom.zoomLevel,
                                                       .zoomCenter = zoom.zoomCenter,
                                                       .followSpeed = zoom.followSpeed,
                                                       .focusMargin = zoom.focusMargin});
        // Start and duration were left out of the change on purpose: they are tested above, and
        // changedZoom would shorten a zoom that is allowed to reach past the end.
        if (clamped != zoom)
            return QStringLiteral("zoom at %1 s with a value outside its control's range (level %2)")
                .arg(zoom.startTime)
                .arg(zoom.zoomLevel);
        ids.append(zoom.id);
    }
    for (size_t i = 0; i < m_speedSegments.size(); ++i) {
        const SpeedSegment& a = m_speedSegments[i];
        if (!(a.startTime >= 0 && a.endTime() <= D + slack && a.duration >= minimumSegmentSeconds - slack))
            return QStringLiteral("speed segment %1...%2 s outside the movie of %3 s")
                .arg(a.startTime)
                .arg(a.endTime())
                .arg(D);
        // A rate is in range exactly when its own clamp gives it back unchanged.
        if (!(SpeedSegment::clampRate(a.rate) == a.rate))
            return QStringLiteral("speed segment at %1 s with the rate %2").arg(a.startTime).arg(a.rate);
        // Beginning after i compares each pair once, and a segment that is off skips the loop.
        for (size_t j = i + 1; j < m_speedSegments.size() && a.isEnabled; ++j) {
            const SpeedSegment& b = m_speedSegments[j];
            // An end at 4.0000000001 s against a start at 4 s is within the slack and counts as
            // meeting, not as overlapping.
            if (b.isEnabled && a.endTime() > b.startTime + slack && b.endTime() > a.startTime + slack)
                return QStringLiteral("enabled speed segments %1...%2 and %3...%4 s overlap")
                    .arg(a.startTime)
                    .arg(a.endTime())
                    .arg(b.startTime)
                    .arg(b.endTime());
        }
        ids.append(a.id);
    }
    // The set drops repeats, so a smaller size means a shared identifier, be it within one kind or
    // between a zoom and a speed segment.
    if (QSet<QUuid>(ids.begin(), ids.end()).size() != ids.size())
        return QStringLiteral("two segments with one identifier");
    if (m_selectedZoomId && !selectedZoomSegment())
        return QStringLiteral("the selected zoom is not on the timeline");
    if (m_selectedSpeedId && !selectedSpeedSegment())
        return QStringLiteral("the selected speed segment is not on the timeline");
    // What is kept between changes is what the segments and the kept range give now.
    if (m_cachedSpeedTimeMap && !(*m_cachedSpeedTimeMap == SpeedTimeMap(m_speedSegments, *start, *end)))
        return QStringLiteral("the speed map kept differs from the one its segments give");
    // Comes after the comparison above, since this call may itself fill the cache with a new map.
    // A zero output counts as broken only when the kept range is not empty.
    const auto output = effectiveOutputDuration().seconds();
    if (!output || !std::isfinite(*output) || *output < 0 || (*output == 0 && *end > *start))
        return QStringLiteral("output duration %1 s of a kept range of %2 s")
            .arg(output.value_or(-1))
            .arg(*end - *start);
    return {};
}
