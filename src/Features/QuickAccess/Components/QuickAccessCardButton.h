#pragma once

#include <QAbstractButton>
#include <optional>

class QPainter;
class QVariantAnimation;

// What the card's buttons share: a hover flag whose fill eases in and out, and the way the card
// shows them while revealing them or while they cannot be pressed.
class QuickAccessCardButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovering() const { return m_hovering; }
    // The fill at rest for the current state, and the fill painted now on the way to it.
    QColor buttonBackgroundColor() const;
    QColor paintedFill() const;

    // The whole button at `opacity`, scaled about its centre. Clicks keep the button's bounds.
    void setPresentation(double opacity, double scale);
    double presentationOpacity() const { return m_presentationOpacity; }
    double presentationScale() const { return m_presentationScale; }

protected:
    QuickAccessCardButton(int hoverFadeMs, QWidget* parent);
    // The fill of an enabled button that is or is not hovered, and of a disabled one.
    virtual QColor fill(bool hovering) const = 0;
    virtual QColor disabledFill() const = 0;
    // A fill that overrides the hover look (a pressed one), or none.
    virtual std::optional<QColor> overridingFill() const { return std::nullopt; }
    virtual void hoverChanged(bool) {}
    // Applies the presentation, and `extraScale` about the centre, to the painter.
    void present(QPainter& painter, double extraScale = 1) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
    double m_hoverAmount = 0; // 0 at rest, 1 fully hovered
    double m_presentationOpacity = 1;
    double m_presentationScale = 1;
    QVariantAnimation* m_hoverFade;
};
