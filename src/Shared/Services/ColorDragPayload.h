#pragma once

#include "Shared/Services/ColorPaletteRole.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

// What a dragged colour swatch carries: its sRGB components and the favourite row it left.
// On the clipboard it is plain text: the prefix, "|" and the Base64 of its JSON.
struct ColorDragPayload {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    std::optional<ColorPaletteRole> sourceFavoriteRole;

    static inline const QString prefix = QStringLiteral("com.zurivedizoduvu.annotate-color");

    // Nothing for a colour without sRGB components; the components are clamped to 0…1.
    static std::optional<ColorDragPayload> make(const QColor& color,
                                                std::optional<ColorPaletteRole> sourceRole);
    QColor color() const;
    QByteArray json() const;
    QString encodedPlainText() const;
    static std::optional<ColorDragPayload> parsePlainText(const QString& text);

    // The drag data of a swatch: its plain text, or nothing at all for a colour that does not convert.
    static std::unique_ptr<QMimeData> itemProvider(const QColor& color,
                                                   std::optional<ColorPaletteRole> sourceRole);
    // Reads the first dropped item that has plain text; false when none has. The completion runs
    // later on the main thread, with nothing for a text that is not a colour.
    static bool load(const QList<const QMimeData*>& providers,
                     std::function<void(std::optional<ColorDragPayload>)> completion);

    bool operator==(const ColorDragPayload&) const = default;
};
