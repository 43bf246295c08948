#pragma once

#include <QUuid>
#include <optional>

// The mockup's tilt, perspective, shadow, corners and padding, and the preset they came from.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateMockupState {
public:
    double mockupRotationX() const { return m_mockupRotationX; }
    double mockupRotationY() const { return m_mockupRotationY; }
    double mockupRotationZ() const { return m_mockupRotationZ; }
    double mockupPerspective() const { return m_mockupPerspective; }
    double mockupShadowIntensity() const { return m_mockupShadowIntensity; }
    double mockupCornerRadius() const { return m_mockupCornerRadius; }
    double mockupPadding() const { return m_mockupPadding; }
    std::optional<QUuid> selectedMockupPresetId() const { return m_selectedMockupPresetId; }

protected:
    double m_mockupRotationX = 0;
    double m_mockupRotationY = 0;
    double m_mockupRotationZ = 0;
    double m_mockupPerspective = 0.5;
    double m_mockupShadowIntensity = 0.3;
    double m_mockupCornerRadius = 12;
    double m_mockupPadding = 40;
    std::optional<QUuid> m_selectedMockupPresetId;
};
