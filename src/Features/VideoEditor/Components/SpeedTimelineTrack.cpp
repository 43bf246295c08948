/*
 * Ties the generic segment row to the speed segments of VideoEditorState. Painting, tooltips and
 * accessible texts read the segments afresh on each call, while the menu and the rate picker write
 * back through the state's methods. The state's change signals then repaint the row and bring an
 * open picker up to date. At most one picker is tracked at a time, together with the id of its
 * segment, and both are cleared when it closes.
 */
#include "Features/VideoEditor/Components/SpeedTimelineTrack.h"

#include "Features/VideoEditor/Components/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/SpeedBlockVisual.h"
#include "Features/VideoEditor/Components/SpeedColors.h"
#include "Features/VideoEditor/Components/SpeedRatePicker.h"
#include "Features/VideoEditor/Components/SpeedTrackPolicy.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QMenu>
#include <QPainter>
#include <QScreen>

SpeedTimelineTrack::SpeedTimelineTrack(VideoEditorState& state, QWidget* parent)
    : SpeedTimelineTrack(state, SegmentTrackCore::systemUptime, parent) {}

SpeedTimelineTrack::SpeedTimelineTrack(VideoEditorState& state, SegmentTrackCore::Clock clock,
                                       QWidget* parent)
    : SegmentTimelineTrack(
          std::make_unique<SpeedTrackPolicy>(state, [this](const QUuid& id) { openRatePicker(id); }),
          std::move(clock), parent),
      m_state(state) {
    setObjectName(QStringLiteral("SpeedTimelineTrack"));
    setAccessibleName(L10n::VideoEditor::speeds());
    setAccessibleDescription(L10n::VideoEditor::speedTrackTooltip());
    // Zoom changes are included because a speed block shows whether it overlaps an enabled zoom.
    // The list needs signals of one identical signature, or auto cannot deduce its type.
    for (auto signal : {&VideoEditorState::speedSegmentsChanged, &VideoEditorState::selectedSpeedIdChanged,
                        &VideoEditorState::zoomSegmentsChanged, &VideoEditorState::durationChanged})
        connect(&state, signal, this, &SpeedTimelineTrack::documentChanged);
    connect(&state, &VideoEditorState::speedSegmentsChanged, this, &SpeedTimelineTrack::syncRatePicker);
}

SpeedTimelineTrack::~SpeedTimelineTrack() {
    // The picker lives on the window, which may outlast the row: it goes with the row.
    if (m_ratePicker) {
        // Disconnected first, because close() hides the picker and that emits closed, whose
        // handler would write to members of a row being destroyed.
        m_ratePicker->disconnect(this);
        m_ratePicker->close();
    }
}

QString SpeedTimelineTrack::blockAccessibleName(const QUuid& id) const {
    for (const SpeedSegment& s : m_state.speedSegments())
        if (s.id == id)
            return L10n::VideoEditor::speedBlockName(
                s.formattedRate(), VideoEditorPlayback::formatTime(MediaTime::fromSeconds(s.startTime)),
                VideoEditorPlayback::formatTime(MediaTime::fromSeconds(s.endTime())));
    return {};
}

QString SpeedTimelineTrack::blockAccessibleDescription(const QUuid& id) const {
    // Only a disabled segment gets a description; an enabled or unknown one yields an empty
    // string.
    for (const SpeedSegment& s : m_state.speedSegments())
        if (s.id == id && !s.isEnabled)
            return L10n::Common::disabled();
    return {};
}

SpeedRatePicker* SpeedTimelineTrack::ratePicker() const {
    return m_ratePicker;
}

QString SpeedTimelineTrack::rateLabel(double rate) {
    return SpeedRatePicker::label(rate);
}

// Both comparisons are strict, so blocks that merely touch do not overlap: speed 2–4 s against
// zoom 4–6 s fails on 4 > 4, while zoom 3–6 s passes both tests. Disabled zooms do not count.
bool SpeedTimelineTrack::overlapsEnabledZoom(const SegmentTrackPolicy::Span& span) const {
    const auto& zooms = m_state.zoomSegments();
    return std::any_of(zooms.begin(), zooms.end(), [&](const ZoomSegment& z) {
        return z.isEnabled && span.startTime < z.endTime() && span.endTime() > z.startTime;
    });
}

SegmentTimelineTrack::Header SpeedTimelineTrack::header() const {
    return {QStringLiteral("gauge.with.dots.needle.67percent"), L10n::VideoEditor::speeds(),
            L10n::VideoEditor::speedTrackTooltip()};
}

SegmentTimelineTrack::PlaceholderLook SpeedTimelineTrack::placeholderLook() const {
    // Always the speed-up colour: a click adds 2×.
    return {SpeedColors::speedUp(), 0.9, QStringLiteral("gauge.with.dots.needle.67percent"),
            L10n::VideoEditor::speedClickToAdd()};
}

// Builds each block's visual in document order for painting and tooltips alike, so the pointer is
// tested against the same geometry that is drawn.
void SpeedTimelineTrack::forEachVisual(const std::function<void(const SpeedBlockVisual&)>& body) const {
    const auto selected = m_state.selectedSpeedId();
    const auto dragged = core().dragSegmentId();
    for (const SpeedSegment& element : m_state.speedSegments()) {
        // The core's drawn span goes into a copy, leaving the document's segment untouched, and
        // the overlap is tested on that span too, so the mark fits the place where the block is
        // shown.
        const auto span = core().drawnSpan({element.id, element.startTime, element.duration});
        SpeedSegment drawn = element;
        drawn.startTime = span.startTime;
        drawn.duration = span.duration;
        const auto l = core().layout(span);
        // An empty selection or drag id equals no segment id, so no block is marked then.
        body(SpeedBlockVisual{drawn, selected == element.id, dragged == element.id, overlapsEnabledZoom(span),
                              l.visualStartX, l.visualWidth, SegmentTrackCore::handleWidth});
    }
}

void SpeedTimelineTrack::paintBlocks(QPainter& painter) {
    std::vector<SpeedBlockVisual> visuals;
    forEachVisual([&](const SpeedBlockVisual& v) { visuals.push_back(v); });
    m_layers.paint(painter, palette(), size(), visuals);
}

QString SpeedTimelineTrack::blockToolTip(QPointF pos) const {
    QString tip;
    // The topmost block drawn there decides.
    forEachVisual([&](const SpeedBlockVisual& v) {
        if (QRectF(v.blockX, 0, v.blockWidth, height()).contains(pos)) {
            const auto mark = v.overlapSymbolRect();
            // A later block overwrites the tip even with an empty string, so the hint of a block
            // underneath does not show through. The mark gets 2 points of slack on each side: one
            // spanning 10 to 20 reacts from 8 to 22.
            tip = mark && mark->adjusted(-2, -2, 2, 2).contains(pos)
                      ? L10n::VideoEditor::speedZoomOverlapHint()
                      : QString();
        }
    });
    return tip;
}

// Called by the policy when a block is opened; an id that is no longer in the document does
// nothing.
void SpeedTimelineTrack::openRatePicker(const QUuid& id) {
    const auto& segments = m_state.speedSegments();
    const auto it =
        std::find_if(segments.begin(), segments.end(), [&](const SpeedSegment& s) { return s.id == id; });
    if (it == segments.end())
        return;
    // The old picker must close before the new id is stored: closing emits closed at once, and its
    // handler resets m_ratePickerSegmentId, which would wipe an id set earlier.
    if (m_ratePicker)
        m_ratePicker->close();
    m_ratePickerSegmentId = id;
    // The callback captures the id, not the iterator, because the segment list may change while
    // the picker is open. The highlight moves only when the state's signal reaches syncRatePicker.
    auto* picker = new SpeedRatePicker(
        it->rate, [this, id](double rate) { m_state.updateSpeed(id, rate, std::nullopt, std::nullopt); },
        window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_ratePicker = picker;
    connect(picker, &SpeedRatePicker::closed, this, [this, picker] {
        // Only the picker still being tracked clears the members, so a late signal from an older
        // one cannot drop its successor.
        if (m_ratePicker == picker) {
            m_ratePicker = nullptr;
            m_ratePickerSegmentId.reset();
        }
    });
    // On the block's top edge, above it when the window has room, else below.
    const auto l = core().layout({it->id, it->startTime, it->duration});
    const QRectF block = SegmentBlockPainter::blockRect(l.visualStartX, l.visualWidth);
    picker->adjustSize();
    // The hint may be narrower than the fixed width, and expandedTo takes the larger value per
    // dimension: 150 × 90 becomes 180 × 90.
    const QSize size = picker->sizeHint().expandedTo(QSize(SpeedRatePicker::pickerWidth, 0));
    QWidget* host = picker->parentWidget();
    const QPoint top = mapTo(host, QPoint(qRound(block.center().x()), qRound(block.top())));
    // Centred on the block with a gap of 4: for a picker 80 high, a block top at 100 gives y = 16,
    // while a top at 60 gives -24 and moves it below the block.
    QPoint at(top.x() - size.width() / 2, top.y() - size.height() - 4);
    if (at.y() < 0)
        at.setY(mapTo(host, QPoint(0, qRound(block.bottom()))).y() + 4);
    // Keeps the picker within the window's width: a block centred at 40 gives 40 - 90 = -50,
    // raised to 0. The inner max keeps the upper bound from falling below 0 when the window is
    // narrower than the picker, as std::clamp requires ordered bounds.
    at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - size.width())));
    picker->resize(size);
    picker->open(at);
}

// Runs on each change of the speed segments. If the picker's segment is gone, for instance after a
// removal, the picker closes, and its closed handler clears the tracked members; otherwise it
// takes on the segment's current rate.
void SpeedTimelineTrack::syncRatePicker() {
    if (!m_ratePicker || !m_ratePickerSegmentId)
        return;
    const auto& segments = m_state.speedSegments();
    const auto it = std::find_if(segments.begin(), segments.end(),
                                 [&](const SpeedSegment& s) { return s.id == *m_ratePickerSegmentId; });
    if (it == segments.end())
        m_ratePicker->close();
    else
        m_ratePicker->setRate(it->rate);
}

// Builds a new menu on each call, which popUpMenu sets to delete itself on closing. The add item
// is there in any case, the rate, toggle and delete items need a selected segment, and the
// remove-all item needs at least one segment.
QMenu* SpeedTimelineTrack::makeContextMenu() {
    auto* menu = new QMenu(this);
    addAddItem(*menu, u"gauge.with.dots.needle.67percent", L10n::VideoEditor::addSpeedHere(),
               L10n::VideoEditor::addSpeedAtPlayhead());
    if (const auto segment = m_state.selectedSpeedSegment()) {
        // The actions capture this id by value, as the local segment is gone when they run; they
        // keep acting on this segment even if the selection changes while the menu is open.
        const QUuid id = segment->id;
        menu->addSeparator();
        QMenu* rates = menu->addMenu(menuIcon(u"speedometer"), L10n::VideoEditor::speeds());
        rates->setObjectName(QStringLiteral("rates"));
        // Makes the same updateSpeed call as the rate picker, so both ways of choosing a rate
        // behave alike.
        for (const double r : SpeedSegment::presets) {
            QAction* a = rates->addAction(rateLabel(r));
            connect(a, &QAction::triggered, this,
                    [this, id, r] { m_state.updateSpeed(id, r, std::nullopt, std::nullopt); });
        }
        QAction* toggle = menu->addAction(menuIcon(segment->isEnabled ? u"eye.slash" : u"eye"),
                                          segment->isEnabled ? L10n::VideoEditor::disableSpeed()
                                                             : L10n::VideoEditor::enableSpeed());
        toggle->setObjectName(QStringLiteral("toggle"));
        connect(toggle, &QAction::triggered, this, [this, id] { m_state.toggleSpeedEnabled(id); });
        addDestructiveItem(*menu, u"trash", L10n::VideoEditor::deleteSpeed(), QStringLiteral("delete"),
                           [this, id] { m_state.removeSpeed(id); });
    }
    if (!m_state.speedSegments().empty()) {
        menu->addSeparator();
        addDestructiveItem(*menu, u"trash.fill", L10n::VideoEditor::removeAllSpeeds(),
                           QStringLiteral("removeAll"), [this] { m_state.removeAllSpeeds(); });
    }
    return menu;
}
