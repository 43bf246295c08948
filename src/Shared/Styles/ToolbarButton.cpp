/*
 * Paints a fixed-size icon button in two layers: paintEvent draws the fill and symbol, then the
 * button's graphics effect copies that drawing and adds the badge over it. Both layers take their
 * look from m_configuration through the small look methods, so the setters only store a value and
 * ask for a redraw. Enter, leave and hide events feed the hover flag, and a click runs the
 * configured action.
 */
#include "Shared/Styles/ToolbarButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Draws the badge, which reaches past the button's top-right corner, over the button's own
// drawing (a widget cannot paint outside its bounds; its effect can).
class ToolbarBadgeEffect final : public QGraphicsEffect {
public:
    // The button is also the effect's parent, so the raw pointer stays valid for as long as the
    // effect is in use.
    explicit ToolbarBadgeEffect(ToolbarButton* button) : QGraphicsEffect(button), m_button(button) {}

protected:
    // Grows the painted area by the badge's overhang: a 28 x 28 source becomes x 0 to 31 and y -3
    // to 28. Without this the part of the badge past the corner would be cut off.
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.adjusted(0, -ToolbarButton::kBadgeOffset, ToolbarButton::kBadgeOffset, 0);
    }

    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(offset, pm);
        if (!m_button->showsBadge())
            return;
        const double side = ToolbarButton::kBadgeSide;
        // With a 28-wide button the circle spans x 19 to 31 and y -3 to 9, which just reaches the
        // edges given by boundingRectFor. Change the badge constants and both follow.
        const QRectF frame(m_button->width() - side + ToolbarButton::kBadgeOffset,
                           -ToolbarButton::kBadgeOffset, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(frame);
        const double symbolSide = SymbolImage::sideForFontSize(ToolbarButton::kBadgeFontSize);
        // Dereferencing the optional icon is valid here because showsBadge has already required it
        // to be set.
        SymbolImage::paint(*painter,
                           QRectF(frame.center().x() - symbolSide / 2, frame.center().y() - symbolSide / 2,
                                  symbolSide, symbolSide),
                           *m_button->configuration().selectedBadgeIcon, m_button->resolvedHighlightColor());
        painter->restore();
    }

private:
    ToolbarButton* m_button;
};

} // namespace

ToolbarButton::ToolbarButton(Configuration configuration, QWidget* parent)
    : QAbstractButton(parent), m_configuration(std::move(configuration)) {
    setFixedSize(static_cast<int>(kSide), static_cast<int>(kSide));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    // The widget takes ownership of the effect. The setters call graphicsEffect() without a null
    // check, so the effect must stay installed.
    setGraphicsEffect(new ToolbarBadgeEffect(this));
    // The action is looked up at click time, so setConfiguration can replace it without a new
    // connection; an empty one is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_configuration.action)
            m_configuration.action();
    });
}

void ToolbarButton::setConfiguration(Configuration configuration) {
    m_configuration = std::move(configuration);
    graphicsEffect()->update();
    update();
}

void ToolbarButton::setSelected(bool selected) {
    if (selected == m_configuration.isSelected)
        return;
    m_configuration.isSelected = selected;
    graphicsEffect()->update();
    update();
}

QString ToolbarButton::displayedSymbol() const {
    if (m_configuration.isSelected && m_configuration.selectedIcon)
        return *m_configuration.selectedIcon;
    return m_configuration.icon;
}

QColor ToolbarButton::resolvedHighlightColor() const {
    return m_configuration.highlightColor.value_or(PlatformColors::primary(palette()));
}

// While selected, the explicit foreground wins, then the highlight colour, then the palette's
// primary colour.
QColor ToolbarButton::symbolColor() const {
    if (m_configuration.isSelected)
        return m_configuration.selectedForegroundColor.value_or(resolvedHighlightColor());
    return PlatformColors::primary(palette());
}

QColor ToolbarButton::backgroundColor() const {
    // Selection wins over hover.
    if (m_configuration.isSelected)
        return withOpacity(resolvedHighlightColor(), 0.3);
    if (m_isHovering)
        return withOpacity(PlatformColors::primary(palette()), 0.1);
    return Qt::transparent;
}

bool ToolbarButton::showsBadge() const {
    return m_configuration.isSelected && m_configuration.selectedBadgeIcon.has_value();
}

QSize ToolbarButton::sizeHint() const {
    return QSize(static_cast<int>(kSide), static_cast<int>(kSide));
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity multiplies the alpha of the colours drawn with this painter: the 0.1 hover fill
    // at opacity 0.5 ends up at 0.05.
    p.setOpacity(m_configuration.opacity);
    const QRectF frame(0, 0, kSide, kSide);
    const QColor background = backgroundColor();
    if (background.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawRoundedRect(frame, kCornerRadius, kCornerRadius);
    }
    const double side = SymbolImage::sideForFontSize(kSymbolFontSize);
    SymbolImage::paint(p, QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
                       displayedSymbol(), symbolColor());
}

void ToolbarButton::setHovering(bool hovering) {
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    update();
}

void ToolbarButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// A button hidden under the pointer may get no leave event, so the flag is cleared here to keep it
// from reappearing with the hover fill.
void ToolbarButton::hideEvent(QHideEvent* event) {
    setHovering(false);
    QAbstractButton::hideEvent(event);
}
