#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QLabel>

// A label whose colour is an onboarding token, resolved for the current scheme at every paint, so
// it follows a change of appearance without being rebuilt.
class ToneLabel : public QLabel {
public:
    using Tone = QColor (*)(ColorScheme);
    ToneLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent = nullptr);

    void setTone(Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
};
