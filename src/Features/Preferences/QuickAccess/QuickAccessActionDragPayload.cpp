/*
 * Turns a dragged card action and its origin into bar-separated text and back, and wraps that text
 * in MIME data. On pickup, itemProvider stores the UTF-8 of encoded() under the action format; on
 * a drop, load checks the format and the bytes and leaves the fields to parse. encoded and parse
 * share the three origin words and the field order, so a change to one needs the same change in
 * the other. Reorder data goes under its own format, which load does not read.
 */
#include "QuickAccessActionDragPayload.h"

#include <QMimeData>

namespace {

const QString previewWord = QStringLiteral("preview");
const QString swipeWord = QStringLiteral("swipe");
const QString listWord = QStringLiteral("list");

} // namespace

// The action comes last in each form. From the list the text has three fields (identifier, "list",
// action); from a slot or a swipe target it has four, with the place before the action.
QString QuickAccessActionDragPayload::encoded() const {
    const QString bar = QStringLiteral("|");
    QString text = actionIdentifier + bar;
    if (const auto* slot = std::get_if<QuickAccessActionSlot>(&source))
        text += previewWord + bar + toRaw(*slot) + bar;
    else if (const auto* direction = std::get_if<QuickAccessSwipeDirection>(&source))
        text += swipeWord + bar + toRaw(*direction) + bar;
    else
        text += listWord + bar;
    return text + toRaw(action);
}

std::optional<QuickAccessActionDragPayload> QuickAccessActionDragPayload::parse(const QString& text) {
    // Empty fields (doubled or outer bars) are dropped; nothing is trimmed, and every word must
    // match exactly, case included.
    const QStringList pieces = text.split(u'|', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.first() != actionIdentifier)
        return std::nullopt;
    // Field count and origin word are tested together: a preview text that lacks its slot has
    // three fields, matches no branch and ends at the last refusal.
    if (pieces.size() == 4 && pieces[1] == previewWord) {
        const auto slot = fromRaw<QuickAccessActionSlot>(pieces[2]);
        const auto action = fromRaw<QuickAccessActionKind>(pieces[3]);
        if (slot && action)
            return QuickAccessActionDragPayload{*action, *slot};
        return std::nullopt;
    }
    if (pieces.size() == 4 && pieces[1] == swipeWord) {
        const auto direction = fromRaw<QuickAccessSwipeDirection>(pieces[2]);
        const auto action = fromRaw<QuickAccessActionKind>(pieces[3]);
        if (direction && action)
            return QuickAccessActionDragPayload{*action, *direction};
        return std::nullopt;
    }
    if (pieces.size() == 3 && pieces[1] == listWord)
        if (const auto action = fromRaw<QuickAccessActionKind>(pieces[2]))
            return QuickAccessActionDragPayload{*action, ActionList{}};
    return std::nullopt;
}

QMimeData* QuickAccessActionDragPayload::itemProvider(QuickAccessActionKind action, Source source) {
    auto* data = new QMimeData;
    data->setData(actionIdentifier, QuickAccessActionDragPayload{action, source}.encoded().toUtf8());
    return data;
}

QMimeData* QuickAccessActionDragPayload::reorderItem(QuickAccessActionKind action) {
    auto* data = new QMimeData;
    data->setData(reorderIdentifier, toRaw(action).toUtf8());
    return data;
}

std::optional<QuickAccessActionDragPayload> QuickAccessActionDragPayload::load(const QMimeData* data) {
    if (!data || !data->hasFormat(actionIdentifier))
        return std::nullopt;
    const QByteArray bytes = data->data(actionIdentifier);
    // Text that is not UTF-8 is refused rather than read with replacement characters.
    QString text = QString::fromUtf8(bytes);
    // Bad bytes decode to U+FFFD, whose own UTF-8 differs from the input, so the round trip
    // exposes them.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return parse(text);
}

bool QuickAccessActionDragPayload::isReorder(const QMimeData* data) {
    return data && data->hasFormat(reorderIdentifier);
}
