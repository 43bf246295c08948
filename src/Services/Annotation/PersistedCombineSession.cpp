/*
 * Stores the layout of a combine session and restores it. Saving runs from() and then toJson();
 * loading runs fromJson() and then toSnapshot(). The rectangles are keyed by text in the struct
 * and by UUID in the snapshot, and the two conversions with the snapshot translate the keys.
 * Decoding is strict about the rectangles but not about their keys, which are first parsed in
 * toSnapshot().
 */
#include "Services/Annotation/PersistedCombineSession.h"

PersistedCombineSession PersistedCombineSession::from(const CombineSessionSnapshot& s) {
    PersistedCombineSession stored{toRaw(s.mode), toRaw(s.direction), s.gap, {}};
    // The keys must be written in a form that parseUuid() reads back, or toSnapshot() would drop
    // their rectangles.
    for (auto it = s.freeBoundsByAnnotationID.constBegin(); it != s.freeBoundsByAnnotationID.constEnd(); ++it)
        stored.freeBoundsByAnnotationID.insert(JsonCoding::uuidText(it.key()), it.value());
    return stored;
}

CombineSessionSnapshot PersistedCombineSession::toSnapshot() const {
    CombineSessionSnapshot snapshot;
    // Only the exact text "freeCanvas" selects the free canvas; any other text, an empty one
    // included, gives autoStitch.
    snapshot.mode =
        modeRawValue == u"freeCanvas" ? CombineImagesMode::freeCanvas : CombineImagesMode::autoStitch;
    snapshot.direction =
        fromRaw<CombineImagesDirection>(directionRawValue).value_or(CombineImagesDirection::smart);
    snapshot.gap = gap;
    // The writer only writes upper case. Should two keys differ only in case, the map's order
    // (upper before lower) decides: the lower-case key's rectangle is kept.
    for (auto it = freeBoundsByAnnotationID.constBegin(); it != freeBoundsByAnnotationID.constEnd(); ++it)
        if (const auto id = JsonCoding::parseUuid(it.key()))
            snapshot.freeBoundsByAnnotationID.insert(*id, it.value());
    return snapshot;
}

QJsonObject PersistedCombineSession::toJson() const {
    QJsonObject bounds;
    for (auto it = freeBoundsByAnnotationID.constBegin(); it != freeBoundsByAnnotationID.constEnd(); ++it)
        bounds.insert(it.key(), JsonCoding::toJson(it.value()));
    return {{QStringLiteral("modeRawValue"), modeRawValue},
            {QStringLiteral("directionRawValue"), directionRawValue},
            {QStringLiteral("gap"), gap},
            {QStringLiteral("freeBoundsByAnnotationID"), bounds}};
}

JsonDecoded<PersistedCombineSession> PersistedCombineSession::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(mode, string(o, QStringLiteral("modeRawValue")));
    ZR_JSON_TRY(direction, string(o, QStringLiteral("directionRawValue")));
    ZR_JSON_TRY(gap, number(o, QStringLiteral("gap")));
    ZR_JSON_TRY(boundsObject, object(o, QStringLiteral("freeBoundsByAnnotationID")));
    PersistedCombineSession stored{mode, direction, gap, {}};
    // One value that is not a rectangle fails the whole session, and the error names its key, as
    // in "freeBoundsByAnnotationID.abc". With a proper rectangle the same key "abc" is accepted
    // here and written again by toJson(), but it is missing from the snapshot.
    for (auto it = boundsObject.constBegin(); it != boundsObject.constEnd(); ++it) {
        const auto r = rectFrom(it.value());
        if (!r)
            return std::unexpected(
                wrongType(QStringLiteral("freeBoundsByAnnotationID.") + it.key(), "a rectangle"));
        stored.freeBoundsByAnnotationID.insert(it.key(), *r);
    }
    return stored;
}
