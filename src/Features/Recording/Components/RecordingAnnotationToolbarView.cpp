/*
 * Offers the drawing tools, colours, widths and clearing commands in a row or a column while
 * recording. Clicks write into RecordingAnnotationState; its changed signal runs refresh(), which
 * marks the selected tool and repaints the swatches and samples, and these read the state as they
 * paint. Shortcut edits take a separate path through refreshShortcuts(). The shortcut badges are
 * painted by one overlay across the whole view, driven by m_badgeProgress. Tool buttons are
 * matched to RecordingAnnotationState::availableTools by index, so the two must keep the same
 * order and length.
 */
#include "RecordingAnnotationToolbarView.h"

#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/RecordingAnnotation.h"
#include "Shared/Styles/DesignTokens.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <functional>

namespace {

constexpr int popoverItemSpacing = 5;
// Used for both the hover fade and the badges, so a change here alters the two together.
constexpr int popoverAnimationMs = 150;
constexpr double popoverButtonCornerRadius = 6;

// The one base colour of this toolbar's own drawing. Fills, dividers, icons and samples are this
// ink at different opacities, which is how they fit both colour schemes.
QColor popoverInk(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QPainterPath popoverRounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A swatch or width sample: no chrome, only what `paint` draws.
class PopoverPaintedButton : public QAbstractButton {
public:
    // The paint function is called without a check, so it must not be empty. With no focus policy,
    // a click on the button leaves the keyboard focus where it was.
    PopoverPaintedButton(QSize size, std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QAbstractButton(parent), m_size(size), m_paint(std::move(paint)) {
        setFixedSize(size);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Called afresh on every repaint, so a painter that reads the state needs only update() to
        // show a new selection.
        m_paint(p, QRectF(rect()));
    }

private:
    QSize m_size;
    std::function<void(QPainter&, const QRectF&)> m_paint;
};

// The direction is the toolbar's, and the line runs across it: a horizontal toolbar gets a 5 by 20
// widget with an upright line at 2, leaving 2 free on either side.
class PopoverDivider : public QWidget {
public:
    PopoverDivider(AnnotationToolbarDirection direction, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), m_horizontal(direction == AnnotationToolbarDirection::horizontal),
          m_scheme(scheme) {
        setFixedSize(m_horizontal ? QSize(5, 20) : QSize(20, 5));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(m_horizontal ? QRectF(2, 0, 1, 20) : QRectF(0, 2, 20, 1),
                   withOpacity(popoverInk(m_scheme), 0.15));
    }

private:
    bool m_horizontal;
    ColorScheme m_scheme;
};

// The clear-mode menu's label: the timer symbol on a clear rounded square.
class PopoverClearModeButton : public QToolButton {
public:
    PopoverClearModeButton(ColorScheme scheme, QWidget* parent) : QToolButton(parent), m_scheme(scheme) {
        setFixedSize(AnnotationToolbarIconButton::side, AnnotationToolbarIconButton::side);
        // Pressing the button opens the menu at once, so there is no click action of its own to
        // connect.
        setPopupMode(QToolButton::InstantPopup);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The base class is not called, so neither the usual button frame nor the menu arrow is drawn,
    // just the symbol.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = SymbolImage::sideForFontSize(12);
        const QImage icon =
            SymbolImage::image(u"timer", side, withOpacity(popoverInk(m_scheme), 0.85), devicePixelRatioF());
        p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), icon);
    }

private:
    ColorScheme m_scheme;
};

} // namespace

// One animation from 0 to 1 serves both ways: entering plays it forward, leaving plays it
// backward. Each step only asks for a repaint, and paintEvent() fetches the value.
AnnotationToolbarIconButton::AnnotationToolbarIconButton(const QString& systemName, ColorScheme scheme,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_systemName(systemName), m_scheme(scheme) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    m_hover.setDuration(popoverAnimationMs);
    m_hover.setEasingCurve(QEasingCurve::InOutQuad);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void AnnotationToolbarIconButton::setSelected(bool selected) {
    // refresh() calls this for every tool on each state change, so the early return limits
    // repaints to the buttons whose selection really changed.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// If the pointer returns while the fade out is still running, the new direction turns it round at
// its present value. start() has no effect on a running animation, so there is no jump back to the
// beginning.
void AnnotationToolbarIconButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    m_hover.setDirection(QAbstractAnimation::Forward);
    m_hover.start();
    QAbstractButton::enterEvent(event);
}

void AnnotationToolbarIconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    m_hover.setDirection(QAbstractAnimation::Backward);
    m_hover.start();
    QAbstractButton::leaveEvent(event);
}

void AnnotationToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The animation's value counts only while it runs. At rest m_hovered decides, which gives a
    // clean 0 or 1.
    const double hover = m_hover.state() == QAbstractAnimation::Running ? m_hover.currentValue().toDouble()
                         : m_hovered                                    ? 1.0
                                                                        : 0.0;
    const QColor ink = popoverInk(m_scheme);
    // Selection wins over hover: a selected button keeps 0.12 with or without the pointer.
    // Otherwise the fill follows the fade up to 0.1, so halfway through it is 0.05, and at 0
    // nothing is filled.
    const double fill = m_selected ? 0.12 : 0.1 * hover;
    if (fill > 0)
        p.fillPath(popoverRounded(QRectF(rect()), popoverButtonCornerRadius), withOpacity(ink, fill));
    // The symbol brightens with the same fade, from 0.85 through 0.925 halfway to 1, and is at
    // full strength when selected.
    const double opacity = m_selected ? 1.0 : 0.85 + 0.15 * hover;
    const double iconSide = SymbolImage::sideForFontSize(13);
    const QImage icon =
        SymbolImage::image(m_systemName, iconSide, withOpacity(ink, opacity), devicePixelRatioF());
    p.drawImage(QRectF((width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide), icon);
}

// The shortcut badges over the tool buttons' lower-right corners; they reach past the buttons, so
// they are drawn over the whole view.
class RecordingAnnotationToolbarView::BadgeLayer : public QWidget {
public:
    // The layer lies over all the buttons, so it has to let mouse events through, or none of them
    // could be clicked.
    explicit BadgeLayer(RecordingAnnotationToolbarView* view) : QWidget(view), m_view(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double progress = m_view->m_badgeProgress;
        // With the badges fully faded out there is nothing to paint, so the fonts and labels are
        // not prepared either.
        if (progress <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(8);
        font.setBold(true);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QColor accent = PlatformColors::accent();
        for (std::size_t i = 0; i < m_view->m_tools.size(); ++i) {
            // Labels are looked up at paint time, so an edited shortcut needs just a repaint.
            // Tools without a usable key get no badge.
            const auto label = m_view->shortcutLabel(RecordingAnnotationState::availableTools[i]);
            if (!label)
                continue;
            const QRect button = m_view->m_tools[i]->geometry();
            // The text gets 3 of padding left and right and 1 above and below.
            const QSizeF size(metrics.horizontalAdvance(*label) + 6, metrics.height() + 2);
            // QRect::right() and bottom() name the last pixel inside, so adding 1 gives the true
            // edge, and the badge ends 4 beyond it. For a button at 10 with width 24, the edge is
            // 34 and the badge ends at 38; a badge 14 wide then starts at 24.
            const QRectF badge(
                QPointF(button.right() + 1 + 4 - size.width(), button.bottom() + 1 + 4 - size.height()),
                size);
            p.save();
            p.setOpacity(progress);
            // Moving to the badge's centre, scaling and moving back makes it grow in place.
            // Without the two moves it would slide in from the view's origin.
            p.translate(badge.center());
            // The lower bound keeps the scale from getting so close to zero that the transform
            // could no longer be inverted.
            p.scale(std::max(progress, 0.00001), std::max(progress, 0.00001));
            p.translate(-badge.center());
            p.fillPath(popoverRounded(badge, 3), accent);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, *label);
            p.restore();
        }
    }

private:
    RecordingAnnotationToolbarView* m_view;
};

// Adds the items in the order they appear, then the badge layer, and connects the state last. The
// painters and handlers hold on to the state by reference, so it has to outlive the toolbar.
RecordingAnnotationToolbarView::RecordingAnnotationToolbarView(RecordingAnnotationState& state,
                                                               AnnotationToolbarDirection direction,
                                                               ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_state(state), m_direction(direction), m_scheme(scheme) {
    const bool horizontal = direction == AnnotationToolbarDirection::horizontal;
    auto* layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setSpacing(popoverItemSpacing);
    if (horizontal)
        layout->setContentsMargins(10, 6, 10, 6);
    else
        layout->setContentsMargins(6, 10, 6, 10);
    // The view always takes the size its items ask for, so it cannot be resized from outside while
    // this constraint is set.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const Qt::Alignment across = horizontal ? Qt::AlignVCenter : Qt::AlignHCenter;

    // The index ties m_tools[i] to availableTools[i]. The badge layer, toolButton(),
    // refreshShortcuts() and refresh() all rely on this pairing.
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        const AnnotationToolType tool = RecordingAnnotationState::availableTools[i];
        auto* button = new AnnotationToolbarIconButton(icon(tool), scheme, this);
        button->setAccessibleName(displayName(tool));
        connect(button, &QAbstractButton::clicked, this, [this, tool] { m_state.setSelectedTool(tool); });
        layout->addWidget(button, 0, across);
        m_tools[i] = button;
    }
    layout->addWidget(new PopoverDivider(direction, scheme, this), 0, across);
    for (std::size_t i = 0; i < colorPresets.size(); ++i) {
        const QColor color = colorPresets[i];
        auto* swatch = new PopoverPaintedButton(
            QSize(14, 14),
            [this, color](QPainter& p, const QRectF& r) {
                // A hairline keeps the white swatch visible on a light toolbar.
                p.setPen(QPen(withOpacity(popoverInk(m_scheme), 0.15), 0.5));
                p.setBrush(color);
                // The inset is half the pen's width of 0.5, so the outline stays inside the 14 by
                // 14 swatch and is not cut off.
                p.drawEllipse(r.adjusted(0.25, 0.25, -0.25, -0.25));
                // The ring needs an exact match, so a stroke colour that is not among the presets
                // leaves every swatch without one. Its inset of 1 is again half the pen's width.
                if (m_state.strokeColor() == color) {
                    p.setPen(QPen(popoverInk(m_scheme), 2));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(r.adjusted(1, 1, -1, -1));
                }
            },
            this);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { m_state.setStrokeColor(color); });
        layout->addWidget(swatch, 0, across);
        m_colors[i] = swatch;
    }
    layout->addWidget(new PopoverDivider(direction, scheme, this), 0, across);
    for (std::size_t i = 0; i < widthPresets.size(); ++i) {
        const double width = widthPresets[i];
        // Thicker strokes get longer samples: a width of 2 would give 6 along the toolbar, with a
        // constant 16 across it. The fraction is cut off, not rounded.
        const int length = int(3 * width);
        auto* sample = new PopoverPaintedButton(
            horizontal ? QSize(length, 16) : QSize(16, length),
            [this, width](QPainter& p, const QRectF& r) {
                // Comparing doubles exactly works here because a click stores this very preset
                // value in the state. A width from elsewhere leaves all samples dimmed.
                const double opacity = m_state.strokeWidth() == width ? 1.0 : 0.4;
                p.fillPath(popoverRounded(r, 1), withOpacity(popoverInk(m_scheme), opacity));
            },
            this);
        connect(sample, &QAbstractButton::clicked, this, [this, width] { m_state.setStrokeWidth(width); });
        layout->addWidget(sample, 0, across);
        m_widths[i] = sample;
    }
    layout->addWidget(new PopoverDivider(direction, scheme, this), 0, across);
    m_clear = new AnnotationToolbarIconButton(QStringLiteral("trash"), scheme, this);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_state.clearAll(); });
    layout->addWidget(m_clear, 0, across);

    m_clearMode = new PopoverClearModeButton(scheme, this);
    m_menu = new QMenu(m_clearMode);
    m_clearMode->setMenu(m_menu);
    // Filling on opening lets the menu follow the tool selected at that time.
    connect(m_menu, &QMenu::aboutToShow, this, &RecordingAnnotationToolbarView::fillClearModeMenu);
    layout->addWidget(m_clearMode, 0, across);

    // Created after all the buttons, so it starts on top of them. It is not in the layout; event()
    // gives it its size.
    m_badges = new BadgeLayer(this);
    m_badgeAnimation.setDuration(popoverAnimationMs);
    m_badgeAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    m_badgeAnimation.setStartValue(0.0);
    m_badgeAnimation.setEndValue(1.0);
    // The progress is kept in a member because the layer paints from it and refresh() starts a
    // reversed animation from it.
    connect(&m_badgeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_badgeProgress = v.toDouble();
        m_badges->update();
    });

    connect(&m_state, &RecordingAnnotationState::changed, this, &RecordingAnnotationToolbarView::refresh);
    connect(&m_state.shortcuts(), &AnnotateShortcutManager::shortcutsChanged, this,
            &RecordingAnnotationToolbarView::refreshShortcuts);
    // Has to follow the creation of the badge layer, which it repaints at the end.
    refreshShortcuts();
    // Both values are set before refresh() compares them, so a toolbar created in shortcut mode
    // shows its badges at once and does not fade them in.
    m_badgesShown = m_state.isShortcutModeActive();
    m_badgeProgress = m_badgesShown ? 1 : 0;
    refresh();
}

// Gives null for a tool that is not in availableTools, so callers have to check.
AnnotationToolbarIconButton* RecordingAnnotationToolbarView::toolButton(AnnotationToolType tool) const {
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        if (RecordingAnnotationState::availableTools[i] == tool)
            return m_tools[i];
    return nullptr;
}

// There is no label when the tool's shortcut is switched off or when it has no key. Otherwise the
// key is shown in upper case, so r appears as R, both in the badge and in the tooltip.
std::optional<QString> RecordingAnnotationToolbarView::shortcutLabel(AnnotationToolType tool) const {
    const AnnotateShortcutManager& shortcuts = m_state.shortcuts();
    if (!shortcuts.isShortcutEnabled(tool))
        return std::nullopt;
    const std::optional<QChar> key = shortcuts.shortcut(tool);
    if (!key)
        return std::nullopt;
    return QString(*key).toUpper();
}

bool RecordingAnnotationToolbarView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        // The base class goes first, then the overlay is stretched over the view's present size
        // and raised again. Without this step the badges would be clipped to the layer's old area
        // after the view grew.
        const bool handled = QWidget::event(event);
        m_badges->setGeometry(rect());
        m_badges->raise();
        return handled;
    }
    return QWidget::event(event);
}

// Tooltips hold a copy of the label and must be written again when shortcuts change, whereas the
// badges only need a repaint.
void RecordingAnnotationToolbarView::refreshShortcuts() {
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        const AnnotationToolType tool = RecordingAnnotationState::availableTools[i];
        const auto label = shortcutLabel(tool);
        m_tools[i]->setToolTip(label ? L10n::Common::withShortcut(displayName(tool), *label)
                                     : displayName(tool));
    }
    m_badges->update();
}

void RecordingAnnotationToolbarView::refresh() {
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        m_tools[i]->setSelected(m_state.selectedTool() == RecordingAnnotationState::availableTools[i]);
    // Swatches and samples have no selected flag of their own, so they are repainted and compare
    // themselves with the state.
    for (QAbstractButton* b : m_colors)
        b->update();
    for (QAbstractButton* b : m_widths)
        b->update();
    m_clearMode->setAccessibleName(L10n::RecordingAnnotation::autoClear(displayName(m_state.selectedTool())));
    const bool shown = m_state.isShortcutModeActive();
    // The state also changes for other reasons, such as a new colour. Comparing with the last
    // shown mode keeps those from restarting the badge animation.
    if (shown != m_badgesShown) {
        m_badgesShown = shown;
        // Stopped first, because start() would do nothing to a running animation. It then sets off
        // from the present progress: badges interrupted at 0.4 shrink from 0.4 to 0 without first
        // jumping to full size.
        m_badgeAnimation.stop();
        m_badgeAnimation.setStartValue(m_badgeProgress);
        m_badgeAnimation.setEndValue(shown ? 1.0 : 0.0);
        m_badgeAnimation.start();
    }
}

void RecordingAnnotationToolbarView::fillClearModeMenu() {
    m_menu->clear();
    // The tool is fixed when the menu is filled, and the header and every row use it. A pick
    // therefore applies to the tool named in the header, even if the selection changes while the
    // menu is open.
    const AnnotationToolType tool = m_state.selectedTool();
    QAction* header = m_menu->addAction(L10n::RecordingAnnotation::autoClear(displayName(tool)));
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() - 1);
    header->setFont(caption);
    // Disabled so that it serves as a heading and cannot be chosen.
    header->setEnabled(false);
    m_menu->addSeparator();
    const AnnotationClearMode current = m_state.clearMode(tool);
    for (const AnnotationClearMode& mode : RecordingAnnotationState::clearModePresets()) {
        QAction* row = m_menu->addAction(mode.displayName());
        row->setCheckable(true);
        // The mark shows the tool's present mode; if that mode is not one of the presets, no row
        // is ticked.
        row->setChecked(mode == current);
        // The mode is captured by copy, since the loop's reference is no longer valid when the row
        // is chosen.
        connect(row, &QAction::triggered, this, [this, tool, mode] { m_state.setClearMode(tool, mode); });
    }
}
