#pragma once

#include "Shared/Models/RGBAColor.h"
#include "Shared/Services/ColorDragPayload.h"
#include "Shared/Services/ColorPaletteRole.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

class UserDefaults;

// The user's custom colours (at most 24, oldest first) and a row of at most 4 favourite colours
// per role, persisted in the defaults domain. Main thread only.
//
// Stored entries this version cannot read (from a newer version, say) are skipped but kept: they
// are written back after the readable ones, so nothing stored is lost. A save that cannot be
// written leaves the store as it was before the change and emits saveFailed. Both are told to the
// store's report, which the application logs.
class ColorPaletteStore : public QObject {
    Q_OBJECT
public:
    static inline const QString customColorsKey = QStringLiteral("annotate.customColors.v1");
    static inline const QString favoriteColorsKey = QStringLiteral("annotate.favoriteColors.v1");
    static constexpr int maximumCustomColors = 24;
    static constexpr int maximumFavoritesPerRole = 4;

    // What the store could not read or write: a message and the key of the defaults.
    using Report = std::function<void(const QString& message, const QString& key)>;

    explicit ColorPaletteStore(UserDefaults& defaults, Report report = {}, QObject* parent = nullptr);
    // The store of the defaults domain; it reports to what setSharedReport installed.
    static ColorPaletteStore& shared();
    static void setSharedReport(Report report);

    QList<QColor> customColors() const { return m_customColors; }
    QList<QColor> favoriteColors(ColorPaletteRole role) const { return m_favoriteColorBuckets.value(role); }
    QList<RGBAColor> storedColors() const { return m_storedColors; }
    QList<RGBAColor> storedFavoriteColors(ColorPaletteRole role) const {
        return m_storedFavoriteColors.value(role);
    }

    void addColor(const QColor& color);
    void removeColor(const QColor& color);
    bool isFavorite(const QColor& color, ColorPaletteRole role) const;
    void addFavorite(const QColor& color, ColorPaletteRole role);
    void removeFavorite(const QColor& color, ColorPaletteRole role);
    // A swatch dropped on the row itself, or on one of its swatches.
    void acceptFavoriteDrop(const ColorDragPayload& payload, ColorPaletteRole role);
    void acceptFavoriteDrop(const ColorDragPayload& payload, ColorPaletteRole role, const QColor& target);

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
    using FavoriteMap = QMap<ColorPaletteRole, QList<RGBAColor>>;

    void loadStoredColors();
    void loadStoredFavoriteColors();
    void commitCustomColors(const QList<RGBAColor>& colors);
    void commitFavoriteColors(const QList<RGBAColor>& colors, ColorPaletteRole role);
    bool persistFavoriteColors(const FavoriteMap& favorites);
    void applyFavorites(const FavoriteMap& favorites);
    void addFavoriteValue(const RGBAColor& value, ColorPaletteRole role);
    void moveFavoriteValueToEnd(const RGBAColor& value, ColorPaletteRole role);
    void swapFavoriteValues(const RGBAColor& value, const RGBAColor& target, ColorPaletteRole role);
    void removeFavoriteValueFromAllRoles(const RGBAColor& value);
    // Writes the data and reads it back from disk; on failure the old value is restored.
    bool write(const QString& key, const QByteArray& data);

    void report(const QString& message, const QString& key) const;
    void setAsideUnreadable(const QString& key, const QByteArray& data);

    UserDefaults& m_defaults;
    Report m_report;
    QList<RGBAColor> m_storedColors;
    FavoriteMap m_storedFavoriteColors;
    QList<QColor> m_customColors;
    QMap<ColorPaletteRole, QList<QColor>> m_favoriteColorBuckets;
    // Stored entries this version cannot read, written back unchanged.
    QJsonArray m_unreadableCustomColors;
    QMap<ColorPaletteRole, QJsonArray> m_unreadableFavorites;
    QJsonObject m_unknownFavoriteMembers;
};
