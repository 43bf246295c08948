// The mockup page's tilt, shadow and room around the image; they live as long as the editor.
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

double AnnotateState::mockupShadowRadius() const {
    return AnnotateRenderSnapshot::mockupShadowRadiusFor(m_mockupPerspective, m_mockupShadowIntensity);
}

double AnnotateState::mockupShadowOffsetX() const {
    return AnnotateRenderSnapshot::mockupShadowOffsetXFor(m_mockupRotationY);
}

double AnnotateState::mockupShadowOffsetY() const {
    return AnnotateRenderSnapshot::mockupShadowOffsetYFor(m_mockupRotationX);
}

void AnnotateState::writeMockupValue(double& field, double value) {
    field = value;
    Q_EMIT mockupChanged();
}
void AnnotateState::setMockupRotationX(double value) {
    writeMockupValue(m_mockupRotationX, value);
}
void AnnotateState::setMockupRotationY(double value) {
    writeMockupValue(m_mockupRotationY, value);
}
void AnnotateState::setMockupRotationZ(double value) {
    writeMockupValue(m_mockupRotationZ, value);
}
void AnnotateState::setMockupPerspective(double value) {
    writeMockupValue(m_mockupPerspective, value);
}
void AnnotateState::setMockupShadowIntensity(double value) {
    writeMockupValue(m_mockupShadowIntensity, value);
}
void AnnotateState::setMockupCornerRadius(double value) {
    writeMockupValue(m_mockupCornerRadius, value);
}
void AnnotateState::setMockupPadding(double value) {
    writeMockupValue(m_mockupPadding, value);
}

void AnnotateState::resetMockup() {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Mockup reset"));
    setMockupRotationX(0);
    setMockupRotationY(0);
    setMockupRotationZ(0);
    setMockupPerspective(0.5);
    setMockupShadowIntensity(0.3);
    setMockupCornerRadius(12);
    setMockupPadding(40);
    m_selectedMockupPresetId.reset();
    Q_EMIT mockupChanged();
}

void AnnotateState::applyMockupPreset(const MockupPreset& preset) {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Mockup preset applied"),
            LogContext{{QStringLiteral("id"), preset.id.toString(QUuid::WithoutBraces)}});
    setMockupRotationX(preset.rotationX);
    setMockupRotationY(preset.rotationY);
    setMockupRotationZ(preset.rotationZ);
    setMockupPerspective(preset.perspective);
    setMockupPadding(preset.padding);
    m_selectedMockupPresetId = preset.id;
    Q_EMIT mockupChanged();
    setHasUnsavedChanges(true);
}
