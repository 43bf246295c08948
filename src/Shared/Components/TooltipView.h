#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

// Hints: a short explanatory text in a small popover while the pointer rests on a control, or on
// an information icon placed after it.

enum class HintVariant {
    inline_, // the view itself is the hover target and the anchor ("inline" is a C++ keyword)
    icon,    // an information icon after the view is the only hover target and the anchor
};

enum class HintIconStyle {
    info,
};

// "info.circle" for `info`.
QString systemImage(HintIconStyle style);

// The popover's content: the text at 11 points in the primary label colour, 10 points of space
// left and right and 6 above and below, at most 260 points wide (a longer text wraps).
class HintPopoverContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 260;
    static constexpr int kHorizontalPadding = 10;
    static constexpr int kVerticalPadding = 6;
    static constexpr double kFontSize = 11;

    explicit HintPopoverContent(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
    QString m_text;
};

// The floating bubble that holds the content, with an arrow pointing at the anchor's bottom edge.
class HintPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 16;
    static constexpr int kArrowHeight = 8;
    static constexpr double kCornerRadius = 8;

    explicit HintPopover(const QString& text, QWidget* anchor);

    HintPopoverContent* content() const { return m_content; }
    // Places the popover below `anchor` (above it where the screen ends) with the arrow's tip at
    // the middle of the anchor's edge.
    void placeAt(QWidget* anchor);
    bool opensBelow() const { return m_opensBelow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath bubblePath() const;
    HintPopoverContent* m_content;
    bool m_opensBelow = true;
    double m_arrowX = 0;
};

// Binds a popover to the pointer resting on one hover target: shown the moment the pointer enters,
// closed the moment it leaves (also onto the popover), without delays. A click elsewhere or Escape
// closes it too, which clears the hover flag until the pointer enters again.
class HintModifier final : public QObject {
    Q_OBJECT
public:
    HintModifier(QWidget* hoverTarget, const QString& text, HintVariant variant);
    ~HintModifier() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    HintVariant variant() const { return m_variant; }
    QWidget* hoverTarget() const { return m_target; }

    bool isHovering() const { return m_isHovering; }
    HintPopover* popover() const { return m_popover; } // null while closed

Q_SIGNALS:
    void hoveringChanged(bool isHovering);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);

    QPointer<QWidget> m_target;
    QString m_text;
    HintVariant m_variant;
    bool m_isHovering = false;
    QPointer<HintPopover> m_popover;
};

// The information icon of the `icon` variant: "info.circle" at 11 points in the secondary label
// colour.
class HintIconView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFontSize = 11;
    explicit HintIconView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Attaches a hint to `view`. For `inline_` returns `view` itself; for `icon` returns a new row
// holding `view` and the information icon 4 points after it, which the caller places where
// `view` would have gone. The hint's HintModifier is a child of its hover target.
QWidget* hint(QWidget* view, const QString& text, HintVariant variant);

// The hint attached by `hint()` to the widget it returned, if any.
HintModifier* hintModifier(QWidget* hinted);
