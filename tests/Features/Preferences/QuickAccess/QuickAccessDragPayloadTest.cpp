/*
 * Covers the text that carries an action through a drag and the geometry of the preview it is
 * dropped on. A payload is an action plus its source, written as an identifier, the kind of
 * source, the place if there is one, and the action's name, joined by "|". The tests send payloads
 * through QMimeData and back, then feed near misses to the parser. The last test pins down
 * positions by arithmetic from the card's size and the frame's centre, with no widget involved.
 */
#include "Features/Preferences/QuickAccess/QuickAccessActionDragPayload.h"
#include "Features/Preferences/QuickAccess/QuickAccessPreviewGeometry.h"

#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

using Payload = QuickAccessActionDragPayload;
using A = QuickAccessActionKind;
using S = QuickAccessActionSlot;
using D = QuickAccessSwipeDirection;

namespace {

// Passes through the same QMimeData a real drag would carry. The data object dies when this
// returns, so the result must not depend on it.
std::optional<Payload> roundTrip(const Payload& payload) {
    std::unique_ptr<QMimeData> data(Payload::itemProvider(payload.action, payload.source));
    return Payload::load(data.get());
}

// Puts bytes under the action format without the encoder, so that texts the encoder would not
// write can be tried.
std::unique_ptr<QMimeData> actionDrag(const QByteArray& bytes) {
    auto data = std::make_unique<QMimeData>();
    data->setData(Payload::actionIdentifier, bytes);
    return data;
}

} // namespace

// Every action from every slot, both swipe targets and the list: 42 + 14 + 7.
TEST(QuickAccessDragPayload, EveryPayloadRoundTrips) {
    int count = 0;
    for (A action : EnumCases<A>::all) {
        // The list has no place of its own, so it is one source; six slots and two directions
        // bring it to nine for each of the seven actions.
        std::vector<Payload::Source> sources{Payload::ActionList{}};
        for (S slot : EnumCases<S>::all)
            sources.push_back(slot);
        for (D direction : EnumCases<D>::all)
            sources.push_back(direction);
        for (const auto& source : sources) {
            const Payload payload{action, source};
            EXPECT_EQ(roundTrip(payload), payload) << payload.encoded().toStdString();
            ++count;
        }
    }
    EXPECT_EQ(count, 63);
    // A slot or swipe source gives four fields, the list only three, as it has no place to name.
    EXPECT_EQ((Payload{A::dismiss, S::topTrailing}.encoded()),
              "com.zurivedizoduvu.quick-access-action|preview|topTrailing|dismiss");
    EXPECT_EQ((Payload{A::pinToScreen, Payload::ActionList{}}.encoded()),
              "com.zurivedizoduvu.quick-access-action|list|pinToScreen");
    EXPECT_EQ((Payload{A::edit, D::left}.encoded()),
              "com.zurivedizoduvu.quick-access-action|swipe|left|edit");
}

TEST(QuickAccessDragPayload, EmptyFieldsAreSkipped) {
    const std::optional<Payload> list{Payload{A::copy, Payload::ActionList{}}};
    // Doubled, leading and trailing separators yield empty fields, which are dropped before the
    // fields are counted.
    EXPECT_EQ(Payload::parse("com.zurivedizoduvu.quick-access-action||list|copy"), list);
    EXPECT_EQ(Payload::parse("|com.zurivedizoduvu.quick-access-action|list|copy|"), list);
}

TEST(QuickAccessDragPayload, MalformedTextsAreRefused) {
    // Most entries are a valid text with one thing wrong: a field too many or too few, an unknown
    // slot, direction or source, a changed case, a stray space. "|||" has no field left once the
    // empty ones are dropped, and "edit" is what a reorder drag carries, not an action payload.
    const char* refused[] = {
        "",
        "|||",
        "com.zurivedizoduvu.quick-access-action",
        "com.zurivedizoduvu.quick-access-action|list|copy|extra",
        "com.zurivedizoduvu.quick-access-action|preview|copy",
        "com.zurivedizoduvu.quick-access-action|list|Copy",
        "com.zurivedizoduvu.quick-access-action|swipe|up|copy",
        "com.zurivedizoduvu.quick-access-action|preview|center|copy",
        "com.zurivedizoduvu.quick-access-action|swipe|left",
        "com.zurivedizoduvu.quick-access-action|drawer|left|copy",
        "com.zurivedizoduvu.quick-access-action| list|copy",
        "com.zurivedizoduvu.quick-access-reorder|list|copy",
        "COM.ZURIVEDIZODUVU.QUICK-ACCESS-ACTION|list|copy",
        "hello|list|copy",
        "edit",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(Payload::parse(QString::fromUtf8(text))) << text;
        // The same text must fail by both ways in, parsed directly and read from drag data.
        EXPECT_FALSE(Payload::load(actionDrag(text).get())) << text;
    }
    // Bytes that are not UTF-8.
    EXPECT_FALSE(Payload::load(actionDrag("com.zurivedizoduvu.quick-access-action|list|copy\xff").get()));
}

// Only our action format carries a payload: plain text holding a valid one, a reorder drag and
// nothing at all are refused.
TEST(QuickAccessDragPayload, ForeignDragsCarryNoPayload) {
    QMimeData plain;
    plain.setText("com.zurivedizoduvu.quick-access-action|list|copy");
    EXPECT_FALSE(Payload::load(&plain));
    std::unique_ptr<QMimeData> reorder(Payload::reorderItem(A::edit));
    EXPECT_FALSE(Payload::load(reorder.get()));
    EXPECT_TRUE(Payload::isReorder(reorder.get()));
    // A reorder drag holds just the action's name, under a format of its own.
    EXPECT_EQ(reorder->data(Payload::reorderIdentifier), "edit");
    // A null pointer is accepted and gives no payload.
    EXPECT_FALSE(Payload::load(nullptr));
    std::unique_ptr<QMimeData> action(Payload::itemProvider(A::copy, Payload::ActionList{}));
    EXPECT_FALSE(Payload::isReorder(action.get()));
    EXPECT_EQ(Payload::typeIdentifiers(), QStringList{"com.zurivedizoduvu.quick-access-action"});
}

TEST(QuickAccessPreviewGeometry, FrameAndOffsetsFollowTheScale) {
    namespace G = QuickAccessPreviewGeometry;
    // The margins do not scale, only the card of 180 by 112 does. The frame is the card plus 248
    // by 96: at 0.75 the card is 135 by 84 and the frame 383 by 180.
    const struct {
        double scale;
        QSizeF frame;
    } frames[] = {{1, {428, 208}}, {0.75, {383, 180}}, {1.5, {518, 264}}};
    for (const auto& f : frames)
        EXPECT_EQ(G::frameSize(f.scale), f.frame) << f.scale;

    // Half of the 428 by 208 frame at scale 1; the offsets below are measured from here.
    const QPointF centre(214, 104);
    EXPECT_EQ(G::swipeTargetOffset(1, D::left), -166);
    EXPECT_EQ(G::swipeTargetOffset(1, D::right), 166);
    EXPECT_EQ(G::swipeTargetRect(1, D::right).center(), centre + QPointF(166, 0));
    // The left target's centre is at 214 - 166 = 48, so with a width of 96 it begins exactly at
    // the frame's left edge.
    EXPECT_EQ(G::swipeTargetRect(1, D::left).size(), QSizeF(96, 54));
    EXPECT_EQ(G::slotLabelOffset(1, S::topLeading), QPointF(-174, -36));
    EXPECT_EQ(G::slotLabelOffset(1, S::bottomLeading), QPointF(-174, 36));
    EXPECT_EQ(G::slotLabelOffset(1, S::topTrailing), QPointF(174, -36));
    EXPECT_EQ(G::slotLabelOffset(1, S::centerTop), QPointF(174, -18));
    EXPECT_EQ(G::slotLabelOffset(1, S::centerBottom), QPointF(174, 18));
    EXPECT_EQ(G::swipeLabelOffset(1, D::left), QPointF(-166, -54));
    EXPECT_EQ(G::swipeLabelOffset(1, D::right), QPointF(166, -54));

    // The card in the middle, its neighbours 32 points into view above and below.
    EXPECT_EQ(G::cardRect(1), QRectF(124, 48, 180, 112));
    const QRectF clip = G::stackClip(1);
    // The clip is 12 wider than the card on each side, 124 - 12 = 112 and 180 + 24 = 204, and as
    // high as the frame.
    EXPECT_EQ(clip, QRectF(112, 0, 204, 208));
    // The neighbour ends at 32 and the card starts at 48, which leaves a gap of 16.
    EXPECT_EQ(G::neighbourRect(1, true).bottom() - clip.top(), 32);
    EXPECT_EQ(clip.bottom() - G::neighbourRect(1, false).top(), 32);
    // The slot is 24 square and sits 6 inside the card's top and right edges; the right edge is
    // 124 + 180 = 304.
    EXPECT_EQ(G::cornerSlotRect(1, S::topTrailing), QRectF(304 - 6 - 24, 48 + 6, 24, 24));

    // The left arrow: 10 outside the card's edge to 4 short of the target circle, arching up.
    const auto arrow = G::arrow(1, D::left);
    EXPECT_EQ(arrow.start, QPointF(124 - 10, 104));
    EXPECT_EQ(arrow.end, QPointF(214 - (166 - 12 - 4), 104));
    // The arrow runs from x 114 to x 64, so k is negative, -16.5, and the control points lie at
    // about 97.5 and 80.5, between the ends.
    const double k = (arrow.end.x() - arrow.start.x()) * 0.33;
    // Compared with a tolerance because the sum may differ in the last bit; the QPointF
    // comparisons around it are tolerant by themselves.
    EXPECT_DOUBLE_EQ(arrow.control1.x(), arrow.start.x() + k);
    EXPECT_EQ(arrow.control1.y(), 104 - 45);
    EXPECT_EQ(arrow.control2, QPointF(arrow.end.x() - k, 104));
}
