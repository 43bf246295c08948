/*
 * Presents a segment row to screen readers as a list with one item per block. The factory gives
 * the row a TrackAccessible, whose child() turns an index into a block's id and hands out a
 * BlockAccessible for it. Blocks are no QObjects, so the row's interface registers theirs with Qt
 * itself, remembers the ids and deletes them at its end. Each item keeps only the track and the id
 * and looks its span up again on every query.
 */
#include "SegmentTrackAccessible.h"

#include "Features/VideoEditor/Components/Timeline/SegmentTimelineTrack.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace {

// Can outlast its block, and the guarded pointer covers the row's end too: the item then reports
// itself invalid and returns empty text and an empty rectangle.
class BlockAccessible final : public QAccessibleInterface {
public:
    BlockAccessible(SegmentTimelineTrack* track, const QUuid& id) : m_track(track), m_id(id) {}

    bool isValid() const override { return m_track && span().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_track ? m_track->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_track); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto s = span();
        if (!s || !m_track)
            return {};
        if (t == QAccessible::Name)
            return m_track->blockAccessibleName(s->id);
        if (t == QAccessible::Description)
            return m_track->blockAccessibleDescription(s->id);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // In screen coordinates, which childAt compares with. The item takes the block's horizontal
    // extent, cut to whole points, and the row's full height.
    QRect rect() const override {
        const auto s = span();
        if (!s || !m_track)
            return {};
        const auto layout = m_track->core().layout(*s);
        const QRect local(int(layout.visualStartX), 0, int(layout.visualWidth), m_track->height());
        return QRect(m_track->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.selectable = true;
        // Without a video duration no block counts as selected, whatever the policy's selected id
        // is.
        st.selected =
            m_track && m_track->core().videoDuration() > 0 && span() && m_track->selectedBlockId() == m_id;
        st.invisible = !m_track || !m_track->isVisible();
        return st;
    }

private:
    std::optional<SegmentTrackPolicy::Span> span() const {
        if (!m_track)
            return std::nullopt;
        for (const auto& s : m_track->blockSpans())
            if (s.id == m_id)
                return s;
        return std::nullopt;
    }

    QPointer<SegmentTimelineTrack> m_track;
    QUuid m_id;
};

class TrackAccessible final : public QAccessibleWidget {
public:
    explicit TrackAccessible(SegmentTimelineTrack* track) : QAccessibleWidget(track, QAccessible::List) {}
    // Qt ties an interface's lifetime to its QObject, and the blocks have none, so they must be
    // removed by id here.
    ~TrackAccessible() override {
        for (QAccessible::Id id : std::as_const(m_blocks))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(track()->blockSpans().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto spans = track()->blockSpans();
        if (index < 0 || index >= int(spans.size()))
            return nullptr;
        const QUuid id = spans[size_t(index)].id;
        // One interface a block for as long as the row lives, so that tools keep their place.
        if (const auto known = m_blocks.constFind(id); known != m_blocks.cend())
            if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*known))
                return iface;
        auto* iface = new BlockAccessible(track(), id);
        m_blocks.insert(id, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because child() returns the same interface for a block each
        // time.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Where blocks overlap, the first in the order of blockSpans() wins.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // The constructor takes nothing but a SegmentTimelineTrack, so the cast holds.
    SegmentTimelineTrack* track() const { return static_cast<SegmentTimelineTrack*>(widget()); }
    // Mutable because the const child() fills it on demand.
    mutable QHash<QUuid, QAccessible::Id> m_blocks;
};

} // namespace

namespace SegmentTrackAccessible {

QAccessibleInterface* factory(const QString&, QObject* object) {
    // Matches the zoom and speed rows as subclasses too; null leaves other objects to the
    // remaining factories.
    if (auto* track = qobject_cast<SegmentTimelineTrack*>(object))
        return new TrackAccessible(track);
    return nullptr;
}

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

} // namespace SegmentTrackAccessible
