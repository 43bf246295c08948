#pragma once

#include "Features/Annotate/Models/RGBAColor.h"
#include "Features/Annotate/Services/AnnotateColorDragPayload.h"
#include "Features/Annotate/Services/AnnotateColorPaletteRole.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>

class UserDefaults;

// The user's custom colours (at most 24, oldest first) and a row of at most 4 favourite colours
// per role, persisted in the defaults domain. Main thread only.
//
// Stored entries this version cannot read (from a newer version, say) are skipped but kept: they
// are written back after the readable ones, so nothing stored is lost. A save that cannot be
// written leaves the store as it was before the change and emits saveFailed.
class AnnotateColorPaletteStore : public QObject {
    Q_OBJECT
public:
    static inline const QString customColorsKey = QStringLiteral("annotate.customColors.v1");
    static inline const QString favoriteColorsKey = QStringLiteral("annotate.favoriteColors.v1");
    static constexpr int maximumCustomColors = 24;
    static constexpr int maximumFavoritesPerRole = 4;

    explicit AnnotateColorPaletteStore(UserDefaults& defaults, QObject* parent = nullptr);
    static AnnotateColorPaletteStore& shared();

    QList<QColor> customColors() const { return m_customColors; }
    QList<QColor> favoriteColors(AnnotateColorPaletteRole role) const {
        return m_favoriteColorBuckets.value(role);
    }
    QList<RGBAColor> storedColors() const { return m_storedColors; }
    QList<RGBAColor> storedFavoriteColors(AnnotateColorPaletteRole role) const {
        return m_storedFavoriteColors.value(role);
    }

    void addColor(const QColor& color);
    void removeColor(const QColor& color);
    bool isFavorite(const QColor& color, AnnotateColorPaletteRole role) const;
    void addFavorite(const QColor& color, AnnotateColorPaletteRole role);
    void removeFavorite(const QColor& color, AnnotateColorPaletteRole role);
    // A swatch dropped on the row itself, or on one of its swatches.
    void acceptFavoriteDrop(const AnnotateColorDragPayload& payload, AnnotateColorPaletteRole role);
    void acceptFavoriteDrop(const AnnotateColorDragPayload& payload, AnnotateColorPaletteRole role,
                            const QColor& target);

    static bool colorsMatch(const std::optional<QColor>& a, const QColor& b);
    static bool isClear(const QColor& color);
    static bool matches(const RGBAColor& a, const RGBAColor& b);
    static QList<RGBAColor> sanitized(const QList<RGBAColor>& colors, int maximumCount, bool allowsClear);

Q_SIGNALS:
    void customColorsChanged();
    void favoriteColorsChanged();
    // A change could not be saved; the store kept its previous colours.
    void saveFailed();

private:
    using FavoriteMap = QMap<AnnotateColorPaletteRole, QList<RGBAColor>>;

    void loadStoredColors();
    void loadStoredFavoriteColors();
    void commitCustomColors(const QList<RGBAColor>& colors);
    void commitFavoriteColors(const QList<RGBAColor>& colors, AnnotateColorPaletteRole role);
    bool persistFavoriteColors(const FavoriteMap& favorites);
    void applyFavorites(const FavoriteMap& favorites);
    void addFavoriteValue(const RGBAColor& value, AnnotateColorPaletteRole role);
    void moveFavoriteValueToEnd(const RGBAColor& value, AnnotateColorPaletteRole role);
    void swapFavoriteValues(const RGBAColor& value, const RGBAColor& target, AnnotateColorPaletteRole role);
    void removeFavoriteValueFromAllRoles(const RGBAColor& value);
    // Writes the data and reads it back from disk; on failure the old value is restored.
    bool write(const QString& key, const QByteArray& data);

    UserDefaults& m_defaults;
    QList<RGBAColor> m_storedColors;
    FavoriteMap m_storedFavoriteColors;
    QList<QColor> m_customColors;
    QMap<AnnotateColorPaletteRole, QList<QColor>> m_favoriteColorBuckets;
    // Stored entries this version cannot read, written back unchanged.
    QJsonArray m_unreadableCustomColors;
    QMap<AnnotateColorPaletteRole, QJsonArray> m_unreadableFavorites;
    QJsonObject m_unknownFavoriteMembers;
};
