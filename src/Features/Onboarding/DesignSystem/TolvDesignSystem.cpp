#include "TolvDesignSystem.h"

#include <QPainter>
#include <QPainterPath>

namespace TolvDesignSystem {

QColor color(ColorToken token, ColorScheme scheme) {
    struct Opacities {
        double light, dark;
    };
    static constexpr Opacities table[] = {
        {1.0, 1.0},   // primary
        {0.7, 0.85},  // secondary
        {0.5, 0.65},  // tertiary
        {0.35, 0.5},  // quaternary
        {0.04, 0.08}, // cardFill
        {0.1, 0.14},  // cardStroke
        {0.1, 0.12},  // divider
        {0.1, 0.25},  // buttonFill
        {0.2, 0.35},  // buttonStroke
        {0.06, 0.12}, // secondaryButtonFill
        {0.15, 0.22}, // secondaryButtonStroke
    };
    const Opacities o = table[static_cast<int>(token)];
    const bool dark = scheme == ColorScheme::dark;
    QColor c = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    c.setAlphaF(static_cast<float>(dark ? o.dark : o.light));
    return c;
}

namespace Typography {
QFont heading() {
    QFont f;
    f.setPixelSize(24);
    f.setBold(true);
    return f;
}
QFont body() {
    QFont f;
    f.setPixelSize(13);
    return f;
}
} // namespace Typography

ButtonLook buttonLook(ButtonStyle style, ColorScheme scheme, bool isDisabled) {
    QFont font;
    font.setPixelSize(14);
    QColor green(52, 199, 89);
    switch (style) {
    case ButtonStyle::primary:
        font.setWeight(QFont::DemiBold);
        return {font, color(ColorToken::primary, scheme),
                color(isDisabled ? ColorToken::secondaryButtonFill : ColorToken::buttonFill, scheme),
                color(ColorToken::buttonStroke, scheme), 0.8};
    case ButtonStyle::secondary:
        font.setWeight(QFont::Medium);
        return {font, color(ColorToken::secondary, scheme), color(ColorToken::secondaryButtonFill, scheme),
                color(ColorToken::secondaryButtonStroke, scheme), 0.7};
    case ButtonStyle::success: {
        font.setWeight(QFont::DemiBold);
        QColor fill = green, stroke = green;
        fill.setAlphaF(0.3f);
        stroke.setAlphaF(0.5f);
        return {font, color(ColorToken::primary, scheme), fill, stroke, 0.8};
    }
    }
    return {};
}

CapsuleButton::CapsuleButton(const QString& text, ButtonStyle style, ColorScheme scheme, QWidget* parent)
    : QPushButton(text, parent), m_style(style), m_scheme(scheme) {
    setFont(buttonLook(style, scheme).font);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

void CapsuleButton::setColorScheme(ColorScheme scheme) {
    m_scheme = scheme;
    update();
}

void CapsuleButton::setStyleDisabled(bool disabled) {
    m_styleDisabled = disabled;
    update();
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 40 + 2, fm.height() + 16 + 2};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    const ButtonLook look = buttonLook(m_style, m_scheme, m_styleDisabled);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isDown() ? look.pressedOpacity : 1.0);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setPen(QPen(look.stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(look.fill);
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p.setPen(look.text);
    p.setFont(look.font);
    p.drawText(rect(), Qt::AlignCenter, text());
}

std::vector<quint8> noiseCellBytes(int width, int height) {
    std::vector<quint8> bytes;
    if (width <= 0 || height <= 0)
        return bytes;
    quint64 s = 42;
    for (int x = 0; x < width; x += 3)
        for (int y = 0; y < height; y += 3) {
            quint64 t = s ^ (s << 13);
            t ^= t >> 7;
            s = t ^ (t << 17);
            bytes.push_back(static_cast<quint8>(t & 255));
        }
    return bytes;
}

QImage noiseTile(QSize size) {
    QImage tile(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    if (tile.isNull())
        return tile;
    tile.fill(Qt::transparent);
    const std::vector<quint8> bytes = noiseCellBytes(size.width(), size.height());
    const int rows = (size.height() + 2) / 3;
    QPainter p(&tile);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int x = static_cast<int>(i) / rows * 3, y = static_cast<int>(i) % rows * 3;
        QColor white(255, 255, 255);
        white.setAlphaF(static_cast<float>(bytes[i] / 255.0 * 0.03));
        p.fillRect(QRect(x, y, 3, 3), white);
    }
    return tile;
}

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QColor surfaceBase(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(28, 28, 30) : QColor(242, 242, 247);
}

QColor surfaceGlow(ColorScheme scheme) {
    QColor c = scheme == ColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    c.setAlphaF(scheme == ColorScheme::dark ? 0.04f : 0.02f);
    return c;
}

} // namespace TolvDesignSystem
