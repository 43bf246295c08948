#pragma once

#include "Features/Annotate/Models/AnnotateQuorColor.h"
#include "Features/Annotate/Models/AnnotateQuorMosaicMode.h"
#include "Features/Annotate/Models/AnnotateQuorTextStyle.h"
#include "Features/Annotate/Models/AnnotateQuorThickness.h"
#include "Services/Annotation/AnnotationProperties.h"
#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/HighlightShape.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

class UserDefaults;

// The drawing settings of the compact toolbar over a frozen screen, stored as JSON under
// "annotate.quorDrawSettings.v1".
struct AnnotateQuorDrawSettings {
    AnnotateQuorThickness thickness = AnnotateQuorThickness::small;
    AnnotateQuorColor color = AnnotateQuorColor::red;
    double fontSize = 16;
    AnnotateQuorTextStyle textStyle = AnnotateQuorTextStyle::normal;
    AnnotateQuorThickness tagSize = AnnotateQuorThickness::small;
    BlurType mosaicEffect = BlurType::pixelated;
    AnnotateQuorMosaicMode mosaicMode = AnnotateQuorMosaicMode::rectangle;
    double mosaicIntensity = 8;
    HighlightShape highlightShape = HighlightShape::rectangle;
    double highlightOpacity = 0.4;
    QString watermarkText = QStringLiteral("Zelk Rovozizoro");
    double watermarkOpacity = 0.3;

    static inline const QString defaultsKey = QStringLiteral("annotate.quorDrawSettings.v1");
    static constexpr std::array<double, 9> fontSizes{12, 14, 16, 18, 20, 24, 28, 36, 48};
    static constexpr std::array mosaicEffects{BlurType::pixelated, BlurType::gaussian, BlurType::solid};

    bool operator==(const AnnotateQuorDrawSettings&) const = default;

    // A copy brought within the limits of every field.
    AnnotateQuorDrawSettings sanitized() const;
    // The first 20 user-perceived characters.
    static QString limitedWatermarkText(const QString& text);

    QJsonObject toJson() const;
    // Each unreadable field keeps its default; the result is sanitized.
    static AnnotateQuorDrawSettings fromJson(const QJsonObject& object);
    // Nothing when the data is not a JSON object.
    static std::optional<AnnotateQuorDrawSettings> decode(const QByteArray& data);

    // Missing or unreadable data gives the defaults.
    static AnnotateQuorDrawSettings load(const UserDefaults& defaults);
    void save(UserDefaults& defaults) const;

    // The style of a new annotation drawn with `tool` under these settings.
    AnnotationProperties creationProperties(AnnotationToolType tool, const AnnotationProperties& base) const;
    // A bubble takes the colour as fill with a contrasting text colour; other texts take it as
    // text colour without fill.
    static void applyTextColor(AnnotateQuorColor color, AnnotationProperties& properties);
    static QColor accentColor(const AnnotationProperties& properties);
};
