/*
 * Passes user edits to the timeline and the document edits. Timeline changes, undo and redo run as
 * lambdas inside edit(), while mute and background capture facts() themselves and call publish()
 * only when m_documentEdits reports a change. A trim can also hand back a position, which goes to
 * m_playback once the edit has returned. The background setters all go through applyBackground(),
 * which takes the whole set of values at once.
 */
#include "Features/VideoEditor/Document/VideoEditorState.h"

#include "Features/VideoEditor/Services/ZoomCalculator.h"

// The edits of the timeline, mute and background, and their undo; each publishes what it changed.

void VideoEditorState::setTrimStart(MediaTime time, bool recordUndo) {
    // The timeline gets the playhead's time with the new trim and answers with an optional
    // position. The seek waits until edit() has returned, so the player moves only after the trim
    // is in place; an empty answer leaves the playhead alone.
    const auto seek =
        edit([&] { return m_timeline.setTrimStart(time, recordUndo, m_playbackState.currentTime()); });
    if (seek)
        m_playback->seek(*seek);
}

void VideoEditorState::setTrimEnd(MediaTime time, bool recordUndo) {
    const auto seek =
        edit([&] { return m_timeline.setTrimEnd(time, recordUndo, m_playbackState.currentTime()); });
    if (seek)
        m_playback->seek(*seek);
}

// Whether mouse tracking data exists is passed in at the time of the call, as setZoomMode() does
// too, because the timeline is told this rather than asking for it. The returned id is what the
// timeline's addZoom() gave.
QUuid VideoEditorState::addZoom(double time) {
    return edit([&] { return m_timeline.addZoom(time, hasMouseTrackingData()); });
}

void VideoEditorState::updateZoom(const QUuid& id, const VideoEditorTimeline::ZoomChange& change) {
    edit([&] { m_timeline.updateZoom(id, change); });
}

void VideoEditorState::removeZoom(const QUuid& id) {
    edit([&] { m_timeline.removeZoom(id); });
}

void VideoEditorState::toggleZoomEnabled(const QUuid& id) {
    edit([&] { m_timeline.toggleZoomEnabled(id); });
}

void VideoEditorState::setZoomMode(const QUuid& id, ZoomType type) {
    edit([&] { m_timeline.setZoomMode(id, type, hasMouseTrackingData()); });
}

void VideoEditorState::openZoomConfiguration(const QUuid& id) {
    const auto& zooms = m_timeline.zoomSegments();
    // An id that matches no segment ends the call here, so the sidebar never opens for a zoom that
    // is already gone. selectZoom() makes no such check itself.
    if (std::none_of(zooms.begin(), zooms.end(), [&](const ZoomSegment& s) { return s.id == id; }))
        return;
    edit([&] { m_timeline.setSelectedZoomId(id); });
    setRightSidebarVisible(true);
}

void VideoEditorState::selectZoom(std::optional<QUuid> id) {
    edit([&] { m_timeline.setSelectedZoomId(id); });
}

void VideoEditorState::removeAllZooms() {
    edit([&] { m_timeline.removeAllZooms(); });
}

bool VideoEditorState::isAutoZoomActiveAtCurrentTime() const {
    // A current time without a value in seconds is looked up as 0, the start of the video. No
    // active segment gives false.
    const auto active = m_timeline.activeZoomSegment(m_playbackState.currentTime().seconds().value_or(0));
    return active && active->isAutoMode();
}

VideoEditorCameraState VideoEditorState::cameraState(double time,
                                                     std::optional<double> transitionDuration) const {
    // A duration given by the caller wins over m_zoomTransitionDuration, and whichever is used is
    // clamped before the engine sees it.
    return VideoEditorAutoFocusEngine::resolvedCameraState(
        time, m_timeline.zoomSegments(), m_paths.paths(),
        ZoomCalculator::clampTransitionDuration(transitionDuration.value_or(m_zoomTransitionDuration)));
}

std::optional<QUuid> VideoEditorState::addSpeed(double lower, double upper, double rate) {
    return edit([&] { return m_timeline.addSpeed(lower, upper, rate); });
}

void VideoEditorState::updateSpeed(const QUuid& id, std::optional<double> rate,
                                   std::optional<double> startTime, std::optional<double> duration) {
    edit([&] { m_timeline.updateSpeed(id, rate, startTime, duration); });
}

void VideoEditorState::toggleSpeedEnabled(const QUuid& id) {
    edit([&] { m_timeline.toggleSpeedEnabled(id); });
}

void VideoEditorState::removeSpeed(const QUuid& id) {
    edit([&] { m_timeline.removeSpeed(id); });
}

void VideoEditorState::removeAllSpeeds() {
    edit([&] { m_timeline.removeAllSpeeds(); });
}

void VideoEditorState::addSegments(const std::vector<ZoomSegment>& zooms,
                                   const std::vector<SpeedSegment>& speeds) {
    edit([&] { m_timeline.addSegments(zooms, speeds); });
}

void VideoEditorState::selectSpeed(std::optional<QUuid> id) {
    edit([&] { m_timeline.setSelectedSpeedId(id); });
}

void VideoEditorState::endUndoGroup() {
    // This acts on m_history directly, not on the timeline, yet still runs inside edit() like the
    // other changes.
    edit([&] { m_history.endGroup(); });
}

void VideoEditorState::setMuted(bool muted) {
    // The facts must be taken before the change, since publish() is given the earlier state;
    // captured afterwards, they would already hold the new value.
    const Facts before = facts();
    if (m_documentEdits.setMuted(muted))
        publish(before);
}

void VideoEditorState::applyBackground(const BackgroundStyle& style, double padding, double shadow,
                                       double corner, bool record) {
    const Facts before = facts();
    if (m_documentEdits.applyBackground(style, padding, shadow, corner, record))
        publish(before);
}

void VideoEditorState::setBackgroundStyle(const BackgroundStyle& style) {
    // The current values fill in for whatever the caller leaves out. With padding 40 and radius
    // 12, setBackgroundPadding(60) applies 60 and passes 12 again, so the radius stays. These
    // setters always pass true for record; a caller that wants otherwise uses applyBackground().
    applyBackground(style, m_backgroundPadding, m_backgroundShadowIntensity, m_backgroundCornerRadius, true);
}

void VideoEditorState::setBackground(const BackgroundStyle& style, double padding) {
    applyBackground(style, padding, m_backgroundShadowIntensity, m_backgroundCornerRadius, true);
}

void VideoEditorState::setBackgroundPadding(double padding) {
    applyBackground(m_backgroundStyle, padding, m_backgroundShadowIntensity, m_backgroundCornerRadius, true);
}

void VideoEditorState::setBackgroundShadowIntensity(double intensity) {
    applyBackground(m_backgroundStyle, m_backgroundPadding, intensity, m_backgroundCornerRadius, true);
}

void VideoEditorState::setBackgroundCornerRadius(double radius) {
    applyBackground(m_backgroundStyle, m_backgroundPadding, m_backgroundShadowIntensity, radius, true);
}

void VideoEditorState::undo() {
    edit([this] { m_documentEdits.undo(); });
}

void VideoEditorState::redo() {
    edit([this] { m_documentEdits.redo(); });
}
