#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ScrollingCaptureHoverButton;
class ScrollingCaptureSessionModel;
class QLabel;

// The start button under the selection.
class ScrollingCaptureStartButton : public QWidget {
    Q_OBJECT
public:
    ScrollingCaptureStartButton(std::function<void()> action, ColorScheme scheme);
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    ScrollingCaptureHoverButton* m_button;
};

// "Need help?" beside it: flips the model's help flag.
class ScrollingCaptureHelpButton : public QWidget {
    Q_OBJECT
public:
    ScrollingCaptureHelpButton(ScrollingCaptureSessionModel* model, ColorScheme scheme);
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    void refresh();
    QPointer<ScrollingCaptureSessionModel> m_model;
    ColorScheme m_scheme;
    ScrollingCaptureHoverButton* m_button;
};

// The card of three tips; its panel lets clicks through.
class ScrollingCaptureHelpCard : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingCaptureHelpCard(ColorScheme scheme);
    static QStringList tips();
};

// Starts and stops automatic scrolling; dimmed while it cannot.
class ScrollingCaptureAutoscrollPill : public QWidget {
    Q_OBJECT
public:
    ScrollingCaptureAutoscrollPill(ScrollingCaptureSessionModel* model, std::function<void()> onToggle,
                                   ColorScheme scheme);
    ScrollingCaptureHoverButton* button() const { return m_button; }

private:
    void refresh();
    QPointer<ScrollingCaptureSessionModel> m_model;
    ColorScheme m_scheme;
    ScrollingCaptureHoverButton* m_button;
};

// Edit, Download, Close and Copy to Clipboard, with a tooltip band above the button under the
// pointer.
class ScrollingCaptureResultBar : public QWidget {
    Q_OBJECT
public:
    enum class Item { edit, download, close, complete };
    static constexpr double tooltipBandHeight = 34;
    static QString title(Item item);
    static QString symbol(Item item);

    struct Callbacks {
        std::function<void()> onEdit, onDownload, onClose, onComplete;
    };
    ScrollingCaptureResultBar(ScrollingCaptureSessionModel* model, Callbacks callbacks, ColorScheme scheme);

    ScrollingCaptureHoverButton* button(Item item) const;
    std::optional<Item> hoveredItem() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QPointer<ScrollingCaptureSessionModel> m_model;
    ColorScheme m_scheme;
    QWidget* m_bar;
    std::vector<ScrollingCaptureHoverButton*> m_buttons;
    std::optional<Item> m_hovered;
};

// The dark bubble with the session's message; its panel lets clicks through.
class ScrollingCaptureMessageBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr double fontSize = 13;
    static constexpr double maxTextWidth = 420;
    explicit ScrollingCaptureMessageBubble(ScrollingCaptureSessionModel* model);
    QString text() const;
    double textWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QPointer<ScrollingCaptureSessionModel> m_model;
    QLabel* m_label;
};
