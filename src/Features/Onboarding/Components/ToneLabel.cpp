/*
 * Replaces QLabel's own text drawing so that the pen colour comes from a tone function, called
 * with the current scheme inside paintEvent().
 */
#include "ToneLabel.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"

#include <QPainter>

ToneLabel::ToneLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QLabel(text, parent), m_tone(tone) {
    setFont(font);
    // paintEvent() draws text() literally, so QLabel must not measure it as rich text.
    setTextFormat(Qt::PlainText);
}

void ToneLabel::setTone(Tone tone) {
    m_tone = tone;
    update();
}

void ToneLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_tone(TolvDesignSystem::currentScheme()));
    p.drawText(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}
