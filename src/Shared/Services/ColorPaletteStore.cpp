/*
 * Keeps custom and favourite colours in memory and saves them as JSON in the defaults. The
 * constructor loads both values, splits off entries it cannot decode and cleans the rest with
 * sanitized(). Edits convert the QColor to an RGBAColor, change a copy of the list, write it, and
 * only after a successful write replace the members and signal. The RGBAColor lists serve for
 * comparing and saving; the QColor lists are derived from them, so the two must be replaced
 * together.
 */
#include "Shared/Services/ColorPaletteStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Services/StoredDefaults.h"

#include <QJsonDocument>

#include <cmath>

namespace {

QList<QColor> colorsOf(const QList<RGBAColor>& values) {
    QList<QColor> colors;
    colors.reserve(values.size());
    for (const RGBAColor& v : values)
        colors.append(v.color());
    return colors;
}

QJsonArray jsonOf(const QList<RGBAColor>& values, const QJsonArray& unreadable) {
    // The places of the unreadable entries are not remembered: a stored [A, x, B], with x
    // unreadable, goes back as [A, B, x].
    QJsonArray array;
    for (const RGBAColor& v : values)
        array.append(v.toJson());
    for (const auto& v : unreadable)
        array.append(v);
    return array;
}

// The readable colours of an array; the others are collected in `unreadable`.
QList<RGBAColor> readColors(const QJsonArray& array, QJsonArray& unreadable) {
    QList<RGBAColor> colors;
    for (const auto& v : array) {
        const auto color = v.isObject() ? RGBAColor::fromJson(v.toObject()) : JsonDecoded<RGBAColor>{};
        if (v.isObject() && color)
            colors.append(*color);
        else
            unreadable.append(v);
    }
    return colors;
}

ColorPaletteStore::Report& sharedReport() {
    static ColorPaletteStore::Report report;
    return report;
}

} // namespace

// Both loads must come before the QColor lists are derived. A load can already report, so m_report
// is set in the initialiser list.
ColorPaletteStore::ColorPaletteStore(UserDefaults& defaults, Report report, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_report(std::move(report)) {
    loadStoredColors();
    loadStoredFavoriteColors();
    m_customColors = colorsOf(m_storedColors);
    for (auto it = m_storedFavoriteColors.begin(); it != m_storedFavoriteColors.end(); ++it)
        m_favoriteColorBuckets.insert(it.key(), colorsOf(it.value()));
}

ColorPaletteStore& ColorPaletteStore::shared() {
    // The report is looked up at each call, not copied, so one installed later still takes effect.
    // Problems met while loading reach only a report installed before the first call of shared().
    static ColorPaletteStore store(UserDefaults::standard(), [](const QString& message, const QString& key) {
        if (const Report& report = sharedReport())
            report(message, key);
    });
    return store;
}

void ColorPaletteStore::setSharedReport(Report report) {
    sharedReport() = std::move(report);
}

void ColorPaletteStore::report(const QString& message, const QString& key) const {
    if (m_report)
        m_report(message, key);
}

void ColorPaletteStore::setAsideUnreadable(const QString& key, const QByteArray& data) {
    StoredDefaults::setAsideUnreadable(m_defaults, key, data);
    report(QStringLiteral("Set aside unreadable annotate settings"), key);
}

bool ColorPaletteStore::matches(const RGBAColor& a, const RGBAColor& b) {
    return std::abs(a.red - b.red) < 0.001 && std::abs(a.green - b.green) < 0.001 &&
           std::abs(a.blue - b.blue) < 0.001 && std::abs(a.alpha - b.alpha) < 0.001;
}

// Keeps the first of several matching colours, in the given order. The limit counts kept colours
// only: with a limit of 2, [A, A, B, C] gives [A, B]. The end of the list is what gets cut, so a
// caller that wants the newest to survive must trim first.
QList<RGBAColor> ColorPaletteStore::sanitized(const QList<RGBAColor>& colors, int maximumCount,
                                              bool allowsClear) {
    QList<RGBAColor> kept;
    for (const RGBAColor& c : colors) {
        if (kept.size() >= maximumCount)
            break;
        if (!allowsClear && c.alpha <= 0.001)
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const RGBAColor& k) { return matches(k, c); }))
            continue;
        kept.append(c);
    }
    return kept;
}

void ColorPaletteStore::loadStoredColors() {
    const QVariant stored = m_defaults.object(customColorsKey);
    if (!stored.isValid())
        return;
    const QByteArray data = m_defaults.data(customColorsKey);
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Bytes that are not JSON give a null document and fail this test too; an empty array passes
    // and leaves the list empty.
    if (!document.isArray()) {
        setAsideUnreadable(customColorsKey, data);
        return;
    }
    m_storedColors =
        sanitized(readColors(document.array(), m_unreadableCustomColors), maximumCustomColors, false);
}

void ColorPaletteStore::loadStoredFavoriteColors() {
    const QVariant stored = m_defaults.object(favoriteColorsKey);
    if (!stored.isValid())
        return;
    const QByteArray data = m_defaults.data(favoriteColorsKey);
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        setAsideUnreadable(favoriteColorsKey, data);
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto role = fromRaw<ColorPaletteRole>(it.key());
        if (!role || !it.value().isArray()) {
            // A role of a newer version, or a row this one cannot read.
            m_unknownFavoriteMembers.insert(it.key(), it.value());
            continue;
        }
        QJsonArray unreadable;
        const auto row =
            sanitized(readColors(it.value().toArray(), unreadable), maximumFavoritesPerRole, true);
        if (!row.isEmpty())
            m_storedFavoriteColors.insert(*role, row);
        // Kept per role, even when the role has no readable colour, so that
        // persistFavoriteColors() can put the entries back into the same row.
        if (!unreadable.isEmpty())
            m_unreadableFavorites.insert(*role, unreadable);
    }
}

bool ColorPaletteStore::write(const QString& key, const QByteArray& data) {
    if (StoredDefaults::writeThrough(m_defaults, key, data))
        return true;
    report(key == customColorsKey ? QStringLiteral("Failed to save annotate custom colors")
                                  : QStringLiteral("Failed to save annotate favorite colors"),
           key);
    Q_EMIT saveFailed();
    return false;
}

// The members change only after the write succeeded, so a failed save drops the edit and leaves
// both lists in step. An unchanged list is not detected here: it is written again and
// customColorsChanged() is emitted.
void ColorPaletteStore::commitCustomColors(const QList<RGBAColor>& colors) {
    const QList<RGBAColor> clean = sanitized(colors, maximumCustomColors, false);
    const QByteArray data =
        QJsonDocument(jsonOf(clean, m_unreadableCustomColors)).toJson(QJsonDocument::Compact);
    if (!write(customColorsKey, data))
        return;
    m_storedColors = clean;
    m_customColors = colorsOf(clean);
    Q_EMIT customColorsChanged();
}

bool ColorPaletteStore::persistFavoriteColors(const FavoriteMap& favorites) {
    QJsonObject object = m_unknownFavoriteMembers;
    for (ColorPaletteRole role : allCases<ColorPaletteRole>()) {
        const QJsonArray unreadable = m_unreadableFavorites.value(role);
        // A role without favourites is still written while it has unreadable entries; value() then
        // gives an empty list and the row holds just those entries.
        if (favorites.contains(role) || !unreadable.isEmpty())
            object.insert(toRaw(role), jsonOf(favorites.value(role), unreadable));
    }
    return write(favoriteColorsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Call this only after persistFavoriteColors() succeeded with the same map. The buckets are
// cleared first because a role that lost its last favourite is absent from the map, and its old
// colours would otherwise stay in the bucket.
void ColorPaletteStore::applyFavorites(const FavoriteMap& favorites) {
    m_storedFavoriteColors = favorites;
    m_favoriteColorBuckets.clear();
    for (auto it = favorites.begin(); it != favorites.end(); ++it)
        m_favoriteColorBuckets.insert(it.key(), colorsOf(it.value()));
    Q_EMIT favoriteColorsChanged();
}

void ColorPaletteStore::commitFavoriteColors(const QList<RGBAColor>& colors, ColorPaletteRole role) {
    const QList<RGBAColor> clean = sanitized(colors, maximumFavoritesPerRole, true);
    // The comparison respects order, so a move or swap counts as a change, while an edit without
    // effect neither writes nor signals.
    if (clean == m_storedFavoriteColors.value(role))
        return;
    FavoriteMap next = m_storedFavoriteColors;
    if (clean.isEmpty())
        next.remove(role);
    else
        next.insert(role, clean);
    if (persistFavoriteColors(next))
        applyFavorites(next);
}

void ColorPaletteStore::addColor(const QColor& color) {
    const auto value = RGBAColor::from(color);
    // Clear colours and, below, duplicates are turned away before the trim. Left to sanitized(),
    // they would be dropped only after a full list had already lost its oldest colour to them.
    if (!value || value->alpha <= 0.001)
        return;
    if (std::any_of(m_storedColors.begin(), m_storedColors.end(),
                    [&](const RGBAColor& c) { return matches(c, *value); }))
        return;
    QList<RGBAColor> next = m_storedColors;
    next.append(*value);
    // With 24 colours stored, the new one makes 25 and mid(1) drops the oldest. The commit could
    // not do this: its sanitized() keeps the first 24 and would drop the new colour instead.
    if (next.size() > maximumCustomColors)
        next = next.mid(next.size() - maximumCustomColors);
    commitCustomColors(next);
}

// Custom colours and favourites are saved by separate writes with separate signals, and the
// favourites are handled whether or not the first write succeeded.
void ColorPaletteStore::removeColor(const QColor& color) {
    const auto value = RGBAColor::from(color);
    if (!value)
        return;
    QList<RGBAColor> next = m_storedColors;
    next.removeIf([&](const RGBAColor& c) { return matches(c, *value); });
    commitCustomColors(next);
    removeFavoriteValueFromAllRoles(*value);
}

bool ColorPaletteStore::isFavorite(const QColor& color, ColorPaletteRole role) const {
    const auto value = RGBAColor::from(color);
    if (!value)
        return false;
    const auto row = m_storedFavoriteColors.value(role);
    return std::any_of(row.begin(), row.end(), [&](const RGBAColor& c) { return matches(c, *value); });
}

void ColorPaletteStore::addFavoriteValue(const RGBAColor& value, ColorPaletteRole role) {
    QList<RGBAColor> row = m_storedFavoriteColors.value(role);
    if (std::any_of(row.begin(), row.end(), [&](const RGBAColor& c) { return matches(c, value); }))
        return;
    // A full row refuses the colour; unlike the custom colours, it does not push out its oldest.
    if (row.size() >= maximumFavoritesPerRole)
        return;
    row.append(value);
    commitFavoriteColors(row, role);
}

void ColorPaletteStore::addFavorite(const QColor& color, ColorPaletteRole role) {
    if (const auto value = RGBAColor::from(color))
        addFavoriteValue(*value, role);
}

void ColorPaletteStore::removeFavorite(const QColor& color, ColorPaletteRole role) {
    const auto value = RGBAColor::from(color);
    if (!value)
        return;
    QList<RGBAColor> row = m_storedFavoriteColors.value(role);
    row.removeIf([&](const RGBAColor& c) { return matches(c, *value); });
    commitFavoriteColors(row, role);
}

void ColorPaletteStore::moveFavoriteValueToEnd(const RGBAColor& value, ColorPaletteRole role) {
    QList<RGBAColor> row = m_storedFavoriteColors.value(role);
    const auto found =
        std::find_if(row.begin(), row.end(), [&](const RGBAColor& c) { return matches(c, value); });
    // The dragged colour is not in this row, as when it was removed during the drag, so it is
    // added like a new one.
    if (found == row.end()) {
        addFavoriteValue(value, role);
        return;
    }
    const qsizetype index = found - row.begin();
    if (index == row.size() - 1)
        return;
    // takeAt() shortens the row before append() puts the colour back, so the row keeps its size:
    // [A, B, C] with index 0 becomes [B, C, A].
    row.append(row.takeAt(index));
    commitFavoriteColors(row, role);
}

void ColorPaletteStore::swapFavoriteValues(const RGBAColor& value, const RGBAColor& target,
                                           ColorPaletteRole role) {
    QList<RGBAColor> row = m_storedFavoriteColors.value(role);
    // Gives the row's size for a colour that is not there, which the test below uses to leave the
    // row alone. In [A, B, C], dropping A on C gives [C, B, A].
    const auto find = [&](const RGBAColor& v) {
        return std::find_if(row.begin(), row.end(), [&](const RGBAColor& c) { return matches(c, v); }) -
               row.begin();
    };
    const qsizetype a = find(value);
    const qsizetype b = find(target);
    if (a == row.size() || b == row.size() || a == b)
        return;
    row.swapItemsAt(a, b);
    commitFavoriteColors(row, role);
}

void ColorPaletteStore::removeFavoriteValueFromAllRoles(const RGBAColor& value) {
    // Working on a copy of the whole map lets several rows change with one write and one signal,
    // or none of them when the write fails.
    FavoriteMap next = m_storedFavoriteColors;
    bool changed = false;
    for (ColorPaletteRole role : allCases<ColorPaletteRole>()) {
        if (!next.contains(role))
            continue;
        QList<RGBAColor> row = next.value(role);
        if (row.removeIf([&](const RGBAColor& c) { return matches(c, value); }) == 0)
            continue;
        changed = true;
        if (row.isEmpty())
            next.remove(role);
        else
            next.insert(role, row);
    }
    if (changed && persistFavoriteColors(next))
        applyFavorites(next);
}

void ColorPaletteStore::acceptFavoriteDrop(const ColorDragPayload& payload, ColorPaletteRole role) {
    const auto value = RGBAColor::from(payload.color());
    if (!value)
        return;
    // An empty sourceFavoriteRole equals no role, so a swatch from outside the favourites is
    // added. One from another role's row is added too and also stays where it was.
    if (payload.sourceFavoriteRole == role)
        moveFavoriteValueToEnd(*value, role);
    else
        addFavoriteValue(*value, role);
}

void ColorPaletteStore::acceptFavoriteDrop(const ColorDragPayload& payload, ColorPaletteRole role,
                                           const QColor& target) {
    const auto value = RGBAColor::from(payload.color());
    const auto targetValue = RGBAColor::from(target);
    if (!value || !targetValue)
        return;
    // The target counts only for a drag within the row; a swatch from elsewhere goes to the end,
    // not beside the target.
    if (payload.sourceFavoriteRole == role)
        swapFavoriteValues(*value, *targetValue, role);
    else
        addFavoriteValue(*value, role);
}

bool ColorPaletteStore::colorsMatch(const std::optional<QColor>& a, const QColor& b) {
    if (!a)
        return false;
    const auto ra = RGBAColor::from(*a);
    const auto rb = RGBAColor::from(b);
    // When both convert, the tolerant comparison decides; otherwise QColor's own equality does,
    // which also looks at the colour spec.
    if (ra && rb)
        return matches(*ra, *rb);
    return *a == b;
}

bool ColorPaletteStore::isClear(const QColor& color) {
    if (const auto value = RGBAColor::from(color))
        return value->alpha <= 0.001;
    return color == QColor(Qt::transparent);
}
