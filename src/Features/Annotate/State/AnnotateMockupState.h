#pragma once

#include "Features/Annotate/Models/MockupPreset.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

// The mockup's tilt, perspective, shadow, corners and padding, and the preset they came from.
// A component of `AnnotateState`; `changed` follows every write, also of an unchanged value.
class AnnotateMockupState : public QObject {
    Q_OBJECT

public:
    // `markDocumentChanged` runs when a preset is applied: the document owns the unsaved mark.
    explicit AnnotateMockupState(std::function<void()> markDocumentChanged, QObject* parent = nullptr);

    double mockupRotationX() const { return m_mockupRotationX; }
    double mockupRotationY() const { return m_mockupRotationY; }
    double mockupRotationZ() const { return m_mockupRotationZ; }
    double mockupPerspective() const { return m_mockupPerspective; }
    double mockupShadowIntensity() const { return m_mockupShadowIntensity; }
    double mockupCornerRadius() const { return m_mockupCornerRadius; }
    double mockupPadding() const { return m_mockupPadding; }
    std::optional<QUuid> selectedMockupPresetId() const { return m_selectedMockupPresetId; }

    // Plain writes of the sidebar's controls.
    void setMockupRotationX(double value);
    void setMockupRotationY(double value);
    void setMockupRotationZ(double value);
    void setMockupPerspective(double value);
    void setMockupShadowIntensity(double value);
    void setMockupCornerRadius(double value);
    void setMockupPadding(double value);
    double mockupShadowRadius() const;
    double mockupShadowOffsetX() const;
    double mockupShadowOffsetY() const;
    void resetMockup();
    // Copies the tilt, perspective and padding; shadow and corners stay. Marks the document changed.
    void applyMockupPreset(const MockupPreset& preset);

Q_SIGNALS:
    void changed();

private:
    std::function<void()> m_markDocumentChanged;
    double m_mockupRotationX = 0;
    double m_mockupRotationY = 0;
    double m_mockupRotationZ = 0;
    double m_mockupPerspective = 0.5;
    double m_mockupShadowIntensity = 0.3;
    double m_mockupCornerRadius = 12;
    double m_mockupPadding = 40;
    std::optional<QUuid> m_selectedMockupPresetId;

    void writeMockupValue(double& field, double value);
};
