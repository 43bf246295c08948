/*
 * Fills in the zoom-specific parts of the shared segment row: names, header, placeholder, block
 * drawing and menu. Edits made on the track reach the document through ZoomTrackPolicy, while the
 * menu's toggle and delete actions call the document directly. Document signals come back through
 * documentChanged, and paintBlocks reads the segments afresh on each call.
 */
#include "Features/VideoEditor/Components/Timeline/ZoomTimelineTrack.h"

#include "Features/VideoEditor/Components/Timeline/ZoomBlockVisual.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Features/VideoEditor/Components/Timeline/ZoomTrackPolicy.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QMenu>
#include <QPainter>

ZoomTimelineTrack::ZoomTimelineTrack(VideoEditorState& state, QWidget* parent)
    : ZoomTimelineTrack(state, SegmentTrackCore::systemUptime, parent) {}

// The clock is a parameter so that a caller can supply its own time source; the other constructor
// passes the system uptime.
ZoomTimelineTrack::ZoomTimelineTrack(VideoEditorState& state, SegmentTrackCore::Clock clock, QWidget* parent)
    : SegmentTimelineTrack(std::make_unique<ZoomTrackPolicy>(state), std::move(clock), parent),
      m_state(state) {
    setObjectName(QStringLiteral("ZoomTimelineTrack"));
    setAccessibleName(L10n::VideoEditor::zooms());
    // The selection and the duration count as well as the segments, because the first changes a
    // block's look and the second its position.
    for (auto signal : {&VideoEditorState::zoomSegmentsChanged, &VideoEditorState::selectedZoomIdChanged,
                        &VideoEditorState::durationChanged})
        connect(&state, signal, this, &ZoomTimelineTrack::documentChanged);
}

QString ZoomTimelineTrack::blockAccessibleName(const QUuid& id) const {
    for (const ZoomSegment& s : m_state.zoomSegments())
        if (s.id == id)
            return L10n::VideoEditor::zoomBlockName(
                s.formattedZoomLevel(), VideoEditorPlayback::formatTime(MediaTime::fromSeconds(s.startTime)),
                VideoEditorPlayback::formatTime(MediaTime::fromSeconds(s.endTime())));
    // An id that is no longer in the document gives an empty name.
    return {};
}

QString ZoomTimelineTrack::blockAccessibleDescription(const QUuid& id) const {
    // Just a disabled zoom gets a description; an enabled or unknown one yields an empty string.
    for (const ZoomSegment& s : m_state.zoomSegments())
        if (s.id == id && !s.isEnabled)
            return L10n::Common::disabled();
    return {};
}

SegmentTimelineTrack::Header ZoomTimelineTrack::header() const {
    return {QStringLiteral("plus.magnifyingglass"), L10n::VideoEditor::zooms(), {}};
}

SegmentTimelineTrack::PlaceholderLook ZoomTimelineTrack::placeholderLook() const {
    return {ZoomColors::primary(palette()), 0.8, QStringLiteral("plus.magnifyingglass"),
            L10n::VideoEditor::clickToAdd()};
}

void ZoomTimelineTrack::paintBlocks(QPainter& painter) {
    const auto selected = m_state.selectedZoomId();
    const auto dragged = core().dragSegmentId();
    std::vector<ZoomBlockVisual> visuals;
    visuals.reserve(m_state.zoomSegments().size());
    for (const ZoomSegment& element : m_state.zoomSegments()) {
        // The block is drawn from a copy that takes its start and duration from the core's
        // drawnSpan, so the stored segment is not touched by painting.
        ZoomSegment drawn = element;
        const auto span = core().drawnSpan({element.id, element.startTime, element.duration});
        drawn.startTime = span.startTime;
        drawn.duration = span.duration;
        const auto l = core().layout(span);
        // The values follow the field order of ZoomBlockVisual. The two flags are both bool, so
        // swapping them there would still compile. With no selection or no drag the optional is
        // empty and equals no id.
        visuals.push_back({drawn, selected == element.id, dragged == element.id, l.visualStartX,
                           l.visualWidth, SegmentTrackCore::handleWidth});
    }
    // All blocks go in together, in document order, with the palette and size they are drawn for.
    m_layers.paint(painter, palette(), size(), visuals);
}

QMenu* ZoomTimelineTrack::makeContextMenu() {
    // The row is the parent, so the menu is destroyed with it at the latest.
    auto* menu = new QMenu(this);
    addAddItem(*menu, u"plus.magnifyingglass", L10n::VideoEditor::addZoomHere(),
               L10n::VideoEditor::addZoomAtPlayhead());
    if (const auto id = m_state.selectedZoomId()) {
        menu->addSeparator();
        // The toggle needs the segment itself to choose between its enable and disable forms;
        // deleting needs just the id.
        if (const auto segment = m_state.selectedZoomSegment()) {
            QAction* toggle = menu->addAction(menuIcon(segment->isEnabled ? u"eye.slash" : u"eye"),
                                              segment->isEnabled ? L10n::VideoEditor::disableZoom()
                                                                 : L10n::VideoEditor::enableZoom());
            toggle->setObjectName(QStringLiteral("toggle"));
            // The id is captured by value, so the action still applies to the zoom the menu was
            // built for if the selection changes before it is triggered.
            connect(toggle, &QAction::triggered, this, [this, id] { m_state.toggleZoomEnabled(*id); });
        }
        addDestructiveItem(*menu, u"trash", L10n::VideoEditor::deleteZoom(), QStringLiteral("delete"),
                           [this, id] { m_state.removeZoom(*id); });
    }
    // Offered without a selection too, but not on an empty row.
    if (!m_state.zoomSegments().empty()) {
        menu->addSeparator();
        addDestructiveItem(*menu, u"trash.fill", L10n::VideoEditor::removeAllZooms(),
                           QStringLiteral("removeAll"), [this] { m_state.removeAllZooms(); });
    }
    return menu;
}
