#include "GradientPresetButton.h"

#include "Shared/Localization/Texts/AnnotateQuor.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/SidebarItemStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// What a screen reader says of a tile: its two colours, start first.
QString spokenName(GradientPreset preset) {
    namespace C = L10n::AnnotateQuor;
    const auto pair = [](const QString& from, const QString& to) {
        return L10n::Common::gradientName(from, to);
    };
    switch (preset) {
    case GradientPreset::pinkOrange:
        return pair(C::colorPink(), C::colorOrange());
    case GradientPreset::bluePurple:
        return pair(C::colorBlue(), C::colorPurple());
    case GradientPreset::greenBlue:
        return pair(C::colorGreen(), C::colorBlue());
    case GradientPreset::orangeRed:
        return pair(C::colorOrange(), C::colorRed());
    case GradientPreset::purplePink:
        return pair(C::colorPurple(), C::colorPink());
    case GradientPreset::blueGreen:
        return pair(C::colorBlue(), C::colorGreen());
    case GradientPreset::yellowOrange:
        return pair(C::colorYellow(), C::colorOrange());
    case GradientPreset::cyanBlue:
        return pair(C::colorCyan(), C::colorBlue());
    }
    return L10n::Common::gradients();
}

} // namespace

GradientPresetButton::GradientPresetButton(GradientPreset preset, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset), m_isSelected(isSelected) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(toRaw(preset));
    setAccessibleName(spokenName(preset));
    setAccessibleDescription(L10n::Common::gradients());
    sidebarItemStyle(this, isSelected, Size::radiusMd);
}

void GradientPresetButton::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    sidebarItemStyle(this, selected, Size::radiusMd);
}

void GradientPresetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const auto c = colors(m_preset);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, c[0]);
    g.setColorAt(1, c[1]);
    QPainterPath path;
    path.addRoundedRect(r, Size::radiusMd, Size::radiusMd);
    p.fillPath(path, g);
}
