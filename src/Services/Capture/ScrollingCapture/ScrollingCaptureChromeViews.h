#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class ScrollingCaptureSessionModel;

// A chrome button: its label drawn by the owner, with the hover background behind it while the
// pointer is over it or it is pressed, and only while it is enabled.
class ScrollingCaptureHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    ScrollingCaptureHoverButton(double cornerRadius, ColorScheme scheme, QWidget* parent = nullptr);

    std::function<void(QPainter&, const QRectF&)> drawLabel;
    QSize labelSize;
    bool isHovering() const { return m_hovering; }
    bool showsHoverBackground() const { return isEnabled() && (m_hovering || isDown()); }

    QSize sizeHint() const override { return labelSize; }
    QSize minimumSizeHint() const override { return labelSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double m_cornerRadius;
    ColorScheme m_scheme;
    bool m_hovering = false;
};

// The panel behind a chrome view: rounded, filled and bordered for the scheme.
class ScrollingCaptureChromeView : public QWidget {
    Q_OBJECT
public:
    ScrollingCaptureChromeView(ColorScheme scheme, QWidget* parent = nullptr);
    ColorScheme scheme() const { return m_scheme; }

protected:
    ColorScheme m_scheme;
};

class ScrollingCaptureStartButton : public ScrollingCaptureChromeView {
    Q_OBJECT
public:
    ScrollingCaptureStartButton(const std::function<void()>& action, ColorScheme scheme);
    QSize sizeHint() const override;
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    ScrollingCaptureHoverButton* m_button;
};

class ScrollingCaptureHelpButton : public ScrollingCaptureChromeView {
    Q_OBJECT
public:
    ScrollingCaptureHelpButton(ScrollingCaptureSessionModel& model, ColorScheme scheme);
    QSize sizeHint() const override;
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    QPointer<ScrollingCaptureSessionModel> m_model;
    ScrollingCaptureHoverButton* m_button;
};

class ScrollingCaptureHelpCard : public ScrollingCaptureChromeView {
    Q_OBJECT
public:
    explicit ScrollingCaptureHelpCard(ColorScheme scheme);
    QSize sizeHint() const override;
    static constexpr int width = 320;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, 3> m_tips;
};

class ScrollingCaptureAutoscrollPill : public ScrollingCaptureChromeView {
    Q_OBJECT
public:
    ScrollingCaptureAutoscrollPill(ScrollingCaptureSessionModel& model, const std::function<void()>& onToggle,
                                   ColorScheme scheme);
    QSize sizeHint() const override;
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    void refresh();
    QPointer<ScrollingCaptureSessionModel> m_model;
    ScrollingCaptureHoverButton* m_button;
};

class ScrollingCaptureResultBar : public QWidget {
    Q_OBJECT
public:
    enum class Item { edit, download, close, complete };
    static constexpr std::array<Item, 4> allItems{Item::edit, Item::download, Item::close, Item::complete};
    static constexpr int tooltipBandHeight = 34;
    static QString title(Item item);
    static QString symbol(Item item);

    struct Actions {
        std::function<void()> onEdit, onDownload, onClose, onComplete;
    };
    ScrollingCaptureResultBar(ScrollingCaptureSessionModel& model, Actions actions, ColorScheme scheme);
    QSize sizeHint() const override;

    std::optional<Item> hoveredItem() const { return m_hovered; }
    ScrollingCaptureHoverButton* button(Item item) const { return m_buttons[size_t(item)]; }
    // The bar's own rectangle inside the view, below the tooltip band, or above it when the band
    // goes under the bar (the bar below the selection, so that the band stays outside it).
    QRect barRect() const;
    QRect bandRect() const;
    void setTooltipBandBelow(bool below);
    bool isTooltipBandBelow() const { return m_bandBelow; }
    // The rounded bar and, while a button is hovered, its tooltip: the band is clear otherwise.
    QRegion visibleShape() const;
    std::function<void()> onShapeChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setHovered(std::optional<Item> item);
    QRectF tooltipRect(Item item) const;
    QPointer<ScrollingCaptureSessionModel> m_model;
    Actions m_actions;
    ColorScheme m_scheme;
    std::array<ScrollingCaptureHoverButton*, 4> m_buttons{};
    std::optional<Item> m_hovered;
    bool m_bandBelow = false;
};

class ScrollingCaptureMessageBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr double fontSize = 13;
    static constexpr double maxTextWidth = 420;
    explicit ScrollingCaptureMessageBubble(ScrollingCaptureSessionModel& model);
    QString text() const;
    double textWidth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ScrollingCaptureSessionModel> m_model;
};
