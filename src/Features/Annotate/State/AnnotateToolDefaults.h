#pragma once

#include "Services/Annotation/AnnotationProperties.h"
#include "Services/Annotation/AnnotationToolType.h"
#include "Shared/Models/AnnotateSettings.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

// Parameters last chosen for any tool; an absent member means no shared value exists.
struct SharedAnnotationParameterDefaults {
    std::optional<double> strokeWidth;
    std::optional<double> cornerRadius;
    std::optional<double> fontSize;
    std::optional<double> watermarkOpacity;
    std::optional<double> watermarkRotationDegrees;
    std::optional<double> spotlightCornerRadius;
    std::optional<QString> arrowStyle;
    std::optional<QString> arrowType;
    std::optional<QString> arrowBendDirection;
    std::optional<QString> arrowStartHead;
    std::optional<QString> arrowEndHead;
    std::optional<QString> lineStyle;

    bool operator==(const SharedAnnotationParameterDefaults&) const = default;

    // Only present members are written; any subset reads back.
    QJsonObject toJson() const;
    static std::optional<SharedAnnotationParameterDefaults> fromJson(const QJsonObject& object);
    // Values forced into the editor's ranges; the line style is never carried over.
    SharedAnnotationParameterDefaults sanitized() const;
};

// The stored form of the styles remembered per tool: an object keyed by tool raw values.
namespace AnnotateToolPropertiesCoding {

QJsonObject encode(const AnnotationProperties& properties);
std::optional<AnnotationProperties> decode(const QJsonObject& object);
// Entries whose colours have no sRGB form are left out.
QByteArray encodeMap(const QHash<AnnotationToolType, AnnotationProperties>& map);
// Nothing for data that is no such object; unknown tool keys are dropped.
std::optional<QHash<AnnotationToolType, AnnotationProperties>> decodeMap(const QByteArray& data);

} // namespace AnnotateToolPropertiesCoding

// User-defaults keys of the remembered tool styles.
namespace AnnotateToolDefaultsKeys {
inline const QString primaryColor = QStringLiteral("annotate.primaryColor.v1");
inline const QString parameterDefaults = QStringLiteral("annotate.parameterDefaults.v1");
inline const QString toolParameterDefaults = QStringLiteral("annotate.toolParameterDefaults.v1");
inline const QString cropSnapToEdgesEnabled = AnnotateSettings::cropSnapToEdgesEnabled.name();
inline const QString highlighterTextSnappingEnabled = AnnotateSettings::highlighterTextSnappingEnabled.name();
} // namespace AnnotateToolDefaultsKeys
