#pragma once

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"

#include <QAbstractButton>

// A push button drawn as one of the onboarding capsule styles.
class TolvButton : public QAbstractButton {
public:
    TolvButton(const QString& title, TolvDesignSystem::ButtonStyle style, QWidget* parent = nullptr);

    void setLooksDisabled(bool looksDisabled);
    // Buttons of a small control size keep the style but take a smaller label.
    void setSmall(bool small);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TolvDesignSystem::ButtonLook look() const;

    TolvDesignSystem::ButtonStyle m_style;
    bool m_looksDisabled = false;
    bool m_small = false;
};
