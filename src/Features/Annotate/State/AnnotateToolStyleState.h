#pragma once

#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Features/Annotate/Models/AnnotateToolSurface.h"
#include "Features/Annotate/State/AnnotatePropertyEdit.h"
#include "Features/Annotate/State/AnnotateToolDefaults.h"
#include "Services/Annotation/AnnotationProperties.h"
#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Annotation/ArrowBendDirection.h"
#include "Services/Annotation/ArrowEndpointStyle.h"
#include "Services/Annotation/ArrowStyle.h"
#include "Services/Annotation/ArrowType.h"
#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/LineDashStyle.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class UserDefaults;

// The selected tool, its surface and the styles new annotations take: the legacy tool values, the
// remembered properties per tool, the shared parameters and the compact toolbar's settings, kept
// in the user defaults.
// A component of `AnnotateState`, which edits the selected annotations' styles with it (its
// fields are the state's to set); each signal follows every write, also of an unchanged value.
class AnnotateToolStyleState : public QObject {
    Q_OBJECT

public:
    using PropertyEdit = AnnotatePropertyEdit;

    struct Callbacks {
        // The selected tool changed from the one given, after its signal.
        std::function<void(AnnotationToolType)> toolSelected;
        // The size the recommended font size of a new text follows.
        std::function<QSizeF()> textContentSize;
    };
    AnnotateToolStyleState(UserDefaults& defaults, Callbacks callbacks, QObject* parent = nullptr);

    AnnotationToolType selectedTool() const { return m_selectedTool; }
    AnnotateToolSurface toolSurface() const { return m_toolSurface; }
    const AnnotateQuorDrawSettings& quorDrawSettings() const { return m_quorDrawSettings; }
    std::optional<QColor> sharedAnnotationColor() const { return m_sharedAnnotationColor; }
    double strokeWidth() const { return m_strokeWidth; }
    QColor strokeColor() const { return m_strokeColor; }
    QColor fillColor() const { return m_fillColor; }
    double rectangleCornerRadius() const { return m_rectangleCornerRadius; }
    BlurType blurType() const { return m_blurType; }
    ArrowStyle arrowStyle() const { return m_arrowStyle; }
    ArrowType arrowType() const { return m_arrowType; }
    ArrowBendDirection arrowBendDirection() const { return m_arrowBendDirection; }
    ArrowEndpointStyle arrowStartHead() const { return m_arrowStartHead; }
    ArrowEndpointStyle arrowEndHead() const { return m_arrowEndHead; }
    QString watermarkText() const { return m_watermarkText; }
    double spotlightOpacity() const { return m_spotlightOpacity; }
    const QHash<AnnotationToolType, AnnotationProperties>& annotationToolProperties() const {
        return m_annotationToolProperties;
    }
    const SharedAnnotationParameterDefaults& sharedAnnotationParameterDefaults() const {
        return m_sharedParameterDefaults;
    }

    // ---- Tools and their defaults ----
    void setSelectedTool(AnnotationToolType tool);
    // Entering the in-place surface reads the compact toolbar's settings.
    void setToolSurface(AnnotateToolSurface surface);
    // The only path that changes the compact toolbar's settings; writes them when `persist` and
    // anything is unsaved.
    void updateQuorDrawSettings(bool persist, const std::function<void(AnnotateQuorDrawSettings&)>& mutation);
    bool usesMosaicBrush() const;
    bool drawsHighlightShapes() const;
    // A new annotation's style: the compact toolbar's on the in-place surface, else the tool's default.
    AnnotationProperties annotationCreationProperties(AnnotationToolType tool) const;
    AnnotationProperties defaultAnnotationProperties(std::optional<AnnotationToolType> tool) const;
    void syncActiveToolProperties();
    // The recommended font size of a new text for the content's size.
    static double recommendedTextFontSize(const QSizeF& contentSize);

    // ---- Remembered styles (per tool, or shared while quick-properties sync is on) ----
    bool isQuickPropertiesSyncEnabled() const;
    // Remembers a change for one tool (absent members unchanged) and writes it to the defaults.
    void updateDefaultAnnotationProperties(AnnotationToolType tool, const PropertyEdit& edit);
    void rememberSharedAnnotationColor(const QColor& color);
    void rememberAnnotationPrimaryColor(const QColor& color, std::optional<AnnotationToolType> tool);
    void rememberAnnotationStrokeWidth(double width, std::optional<AnnotationToolType> tool);
    void rememberAnnotationCornerRadius(double radius, std::optional<AnnotationToolType> tool);
    void rememberAnnotationLineStyle(LineDashStyle style, std::optional<AnnotationToolType> tool);
    void rememberAnnotationFontSize(double size, std::optional<AnnotationToolType> tool);
    void rememberWatermarkOpacity(double opacity);
    void rememberWatermarkRotation(double degrees);
    void rememberAnnotationSpotlightOpacity(double opacity, std::optional<AnnotationToolType> tool);
    void rememberSharedAnnotationStrokeWidth(double width);
    void rememberSharedAnnotationCornerRadius(double radius);
    void rememberSharedSpotlightCornerRadius(double radius);
    void rememberSharedAnnotationLineStyle(LineDashStyle style);
    void rememberSharedAnnotationFontSize(double size);
    void rememberSharedWatermarkOpacity(double opacity);
    void rememberSharedWatermarkRotation(double degrees);
    // Alpha at most 0.001.
    static bool isTransparentColor(const QColor& color);
    static AnnotationProperties sanitizedAnnotationProperties(AnnotationProperties p,
                                                              AnnotationToolType tool);

    // Read once, when the editor opens: red strokes unless a stored colour, parameter or tool
    // property says otherwise.
    void loadStoredDefaults();
    // The values the next annotation takes, each sending `toolPropertiesChanged`.
    void setStrokeColor(const QColor& color) { publish(m_strokeColor, color); }
    void setFillColor(const QColor& color) { publish(m_fillColor, color); }
    void setWatermarkText(const QString& text) { publish(m_watermarkText, text); }
    void setBlurType(BlurType type) { publish(m_blurType, type); }
    void setToolProperties(AnnotationToolType tool, const AnnotationProperties& properties);
    // The arrow values are always shared, whatever the sync preference says.
    void setArrowStyle(ArrowStyle style);
    void setArrowType(ArrowType type);
    void setArrowStartHead(ArrowEndpointStyle head);
    void setArrowEndHead(ArrowEndpointStyle head);
    void setArrowBendDirection(ArrowBendDirection direction);

Q_SIGNALS:
    void selectedToolChanged();
    // The tool values, remembered properties or shared parameters.
    void toolPropertiesChanged();
    void quorDrawSettingsChanged();

private:
    template <typename V> void publish(V& field, const V& value) {
        field = value;
        Q_EMIT toolPropertiesChanged();
    }
    template <typename V> void setSharedArrowValue(V& published, std::optional<QString>& shared, V value);
    void loadSharedAnnotationColor();
    void loadSharedAnnotationParameterDefaults();
    void loadAnnotationToolProperties();
    void persistSharedAnnotationParameterDefaults();

    UserDefaults& m_defaults;
    AnnotationToolType m_selectedTool = AnnotationToolType::selection;
    AnnotateToolSurface m_toolSurface = AnnotateToolSurface::editor;
    AnnotateQuorDrawSettings m_quorDrawSettings;
    bool m_hasUnsavedQuorDrawSettings = false;
    double m_strokeWidth = 3;
    QColor m_strokeColor;
    QColor m_fillColor = QColor(Qt::transparent);
    double m_rectangleCornerRadius = 0;
    BlurType m_blurType = BlurType::pixelated;
    ArrowStyle m_arrowStyle = ArrowStyle::straight;
    ArrowType m_arrowType = ArrowType::tapered;
    ArrowBendDirection m_arrowBendDirection = ArrowBendDirection::primary;
    ArrowEndpointStyle m_arrowStartHead = ArrowEndpointStyle::none;
    ArrowEndpointStyle m_arrowEndHead = ArrowEndpointStyle::arrow;
    QString m_watermarkText = QStringLiteral("Zelk Rovozizoro");
    double m_spotlightOpacity = 0.5;
    QHash<AnnotationToolType, AnnotationProperties> m_annotationToolProperties;
    std::optional<QColor> m_sharedAnnotationColor;
    SharedAnnotationParameterDefaults m_sharedParameterDefaults;
    Callbacks m_callbacks;

    AnnotationProperties baseAnnotationProperties(AnnotationToolType tool) const;
    void applySharedParameters(AnnotationProperties& p, std::optional<AnnotationToolType> tool) const;
    void applyToolPropertiesToLegacyState(const AnnotationProperties& p, AnnotationToolType tool);
    bool shouldUseRecommendedTextFontSize() const;
    void persistAnnotationToolProperties();
    void applySynchronizedQuickProperties(AnnotationProperties& p, AnnotationToolType tool) const;
    void applySharedAnnotationColorToToolDefaults(const QColor& color);
    void syncLegacyToolStateFromQuorSettings();
    // A write of the legacy values that changed nothing else.
    void toolPropertiesWritten() { Q_EMIT toolPropertiesChanged(); }
};
