/*
 * Maps a progress of 0 to 1 onto 1000 steps, fine enough for smooth movement, and runs at most one
 * animation at a time.
 */
#include "UploadProgressLine.h"

#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QVariantAnimation>

#include <algorithm>

UploadProgressLine::UploadProgressLine(int height, QWidget* parent) : QProgressBar(parent) {
    setRange(0, 1000);
    setTextVisible(false);
    setFixedHeight(height);
    setAccessibleName(L10n::PreferencesHistory::uploadingToCloud());
    QSizePolicy keep = sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    setSizePolicy(keep);
    hide();
}

// A running animation is stopped first, so that two never write the value together; the new one
// starts from the value shown, without a jump. Progress is clamped and rounded: 0.4567 becomes
// 457.
void UploadProgressLine::animateTo(double progress, int durationMs, const QEasingCurve& curve) {
    if (m_animation)
        m_animation->stop();
    const int target = qRound(std::clamp(progress, 0.0, 1.0) * 1000);
    if (durationMs <= 0) {
        setValue(target);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(value());
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toInt()); });
    // Deletes itself when it ends or is stopped, and the `QPointer` then turns null.
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}
