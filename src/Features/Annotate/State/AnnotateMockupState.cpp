// The mockup page's tilt, shadow and room around the image; they live as long as the editor.
#include "Features/Annotate/State/AnnotateMockupState.h"

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

// The callback must not be empty: applyMockupPreset calls it without a check, and an empty
// std::function throws std::bad_function_call.
AnnotateMockupState::AnnotateMockupState(std::function<void()> markDocumentChanged, QObject* parent)
    : QObject(parent), m_markDocumentChanged(std::move(markDocumentChanged)) {}

// Worked out on each call from perspective and intensity and stored nowhere, so a listener has to
// read it again after `changed`.
double AnnotateMockupState::mockupShadowRadius() const {
    return AnnotateRenderSnapshot::mockupShadowRadiusFor(m_mockupPerspective, m_mockupShadowIntensity);
}

// The axes cross here: the turn about Y gives the sideways offset, and the turn about X gives the
// vertical one below.
double AnnotateMockupState::mockupShadowOffsetX() const {
    return AnnotateRenderSnapshot::mockupShadowOffsetXFor(m_mockupRotationY);
}

double AnnotateMockupState::mockupShadowOffsetY() const {
    return AnnotateRenderSnapshot::mockupShadowOffsetYFor(m_mockupRotationX);
}

// The setters below all write through this method, so the signal goes out after the field holds
// its new value.
void AnnotateMockupState::writeMockupValue(double& field, double value) {
    field = value;
    Q_EMIT changed();
}
void AnnotateMockupState::setMockupRotationX(double value) {
    writeMockupValue(m_mockupRotationX, value);
}
void AnnotateMockupState::setMockupRotationY(double value) {
    writeMockupValue(m_mockupRotationY, value);
}
void AnnotateMockupState::setMockupRotationZ(double value) {
    writeMockupValue(m_mockupRotationZ, value);
}
void AnnotateMockupState::setMockupPerspective(double value) {
    writeMockupValue(m_mockupPerspective, value);
}
void AnnotateMockupState::setMockupShadowIntensity(double value) {
    writeMockupValue(m_mockupShadowIntensity, value);
}
void AnnotateMockupState::setMockupCornerRadius(double value) {
    writeMockupValue(m_mockupCornerRadius, value);
}
void AnnotateMockupState::setMockupPadding(double value) {
    writeMockupValue(m_mockupPadding, value);
}

// Each setter signals by itself, so listeners run seven times with partly reset values before the
// last signal. These numbers repeat the member defaults in the header; change both together.
void AnnotateMockupState::resetMockup() {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Mockup reset"));
    setMockupRotationX(0);
    setMockupRotationY(0);
    setMockupRotationZ(0);
    setMockupPerspective(0.5);
    setMockupShadowIntensity(0.3);
    setMockupCornerRadius(12);
    setMockupPadding(40);
    // No setter touches the preset id, so the signal below is the one that announces it.
    m_selectedMockupPresetId.reset();
    Q_EMIT changed();
}

void AnnotateMockupState::applyMockupPreset(const MockupPreset& preset) {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Mockup preset applied"),
            LogContext{{QStringLiteral("id"), preset.id.toString(QUuid::WithoutBraces)}});
    setMockupRotationX(preset.rotationX);
    setMockupRotationY(preset.rotationY);
    setMockupRotationZ(preset.rotationZ);
    setMockupPerspective(preset.perspective);
    setMockupPadding(preset.padding);
    m_selectedMockupPresetId = preset.id;
    Q_EMIT changed();
    // Runs last, when the values and the preset id are all in place.
    m_markDocumentChanged();
}
