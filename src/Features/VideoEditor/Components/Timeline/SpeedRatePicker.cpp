/*
 * Shows the preset rates as a grid of buttons and reports a click through a callback, leaving its
 * own rate alone. The rate changes only in setRate(), so the highlight follows the caller's answer
 * and not the click. Escape, focus changes and the application-wide event filter all lead to
 * close(), and the hide that follows emits closed(). The button list keeps the order of the
 * presets, which setRate() and the arrow keys rely on.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedRatePicker.h"

#include "Features/VideoEditor/Components/Timeline/SpeedColors.h"
#include "Features/VideoEditor/Models/FactorText.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One preset's button. It asks the picker whether its rate is current instead of storing that; the
// picker is also its parent, so the reference holds for as long as the button is in use.
class RateButton : public QAbstractButton {
public:
    RateButton(double rate, const SpeedRatePicker& picker, QWidget* parent)
        : QAbstractButton(parent), m_rate(rate), m_picker(picker) {
        setText(SpeedRatePicker::label(rate));
        setObjectName(text());
        setFont(Typography::systemFont(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Checked is the current rate, as a screen reader tells it; a press chooses, never unchecks.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 8,
                static_cast<int>(std::ceil(m.height())) + 10};
    }

protected:
    // Qt calls this on a click before it emits clicked, and the default would toggle the check.
    // Here a newly chosen button stays unchecked until setRate() makes its rate current.
    void nextCheckState() override { setChecked(m_picker.isCurrent(m_rate)); }
    // The arrows are the picker's, which walks the rates in their order.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // An ignored key event goes on to the parent, the picker; the base class would move
            // the focus among the buttons by itself.
            event->ignore();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool current = m_picker.isCurrent(m_rate);
        p.setPen(Qt::NoPen);
        p.setBrush(current ? withOpacity(SpeedColors::fill(m_rate, palette()), 0.9)
                           : withOpacity(PlatformColors::gray(palette()), 0.15));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        p.setPen(current ? QColor(Qt::white) : PlatformColors::primary(palette()));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    double m_rate;
    const SpeedRatePicker& m_picker;
};

} // namespace

SpeedRatePicker::SpeedRatePicker(double rate, std::function<void(double)> onSelect, QWidget* parent)
    : QWidget(parent), m_rate(rate), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("SpeedRatePicker"));
    // A panel over the window rather than a popup window: the accessibility tree lists the window's
    // own widgets, never a popup's.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    setAccessibleName(L10n::VideoEditor::speeds());
    setFixedWidth(pickerWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* title = new QLabel(L10n::VideoEditor::speeds(), this);
    title->setFont(Typography::systemFont(11, QFont::DemiBold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, PlatformColors::secondary(palette()));
    title->setPalette(titlePalette);
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    int index = 0;
    for (const double r : SpeedSegment::presets) {
        auto* b = new RateButton(r, *this, this);
        b->setChecked(isCurrent(r));
        // The rate is captured by value, since the loop variable is gone by the time of the click.
        connect(b, &QAbstractButton::clicked, this, [this, r] {
            if (m_onSelect)
                m_onSelect(r);
        });
        // Three to a row: index 4 lands in row 1, column 1, counted from 0.
        grid->addWidget(b, index / 3, index % 3);
        m_buttons.push_back(b);
        ++index;
    }
    column->addLayout(grid);
    // Closed by a press anywhere else in the application, when the keyboard goes elsewhere and
    // when its window is no longer the active one.
    qApp->installEventFilter(this);
    // `now` is null when no widget of the application has the focus; that case is left to the
    // deactivation branch of eventFilter(). isAncestorOf() does not count the widget itself, hence
    // the extra test.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isVisible() && now && !isAncestorOf(now) && now != this)
            close();
    });
}

void SpeedRatePicker::open(QPoint at) {
    // Read before the focus moves below, or it would name one of the picker's own buttons.
    m_returnFocus = QApplication::focusWidget();
    move(at);
    raise();
    show();
    // The fallback when the current rate is not a preset and no button is checked. The list must
    // not be empty.
    QAbstractButton* first = m_buttons.front();
    for (QAbstractButton* b : m_buttons)
        if (b->isChecked())
            first = b;
    first->setFocus(Qt::PopupFocusReason);
}

QString SpeedRatePicker::label(double rate) {
    return FactorText::significant(rate);
}

bool SpeedRatePicker::isCurrent(double rate) const {
    // The tolerance absorbs rounding in a stored rate, so 1.9996 still counts as 2.
    return std::abs(rate - m_rate) < 0.001;
}

void SpeedRatePicker::setRate(double rate) {
    if (rate == m_rate)
        return;
    m_rate = rate;
    // setChecked() does not emit clicked, so following the document never calls m_onSelect back.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setChecked(isCurrent(SpeedSegment::presets[i]));
        // Asked for outright because the painting reads isCurrent(), not the checked state.
        m_buttons[i]->update();
    }
}

// Matches by label, so rates that are written alike find the same button; null when no preset has
// that label.
QAbstractButton* SpeedRatePicker::button(double rate) const {
    for (QAbstractButton* b : m_buttons)
        if (b->text() == label(rate))
            return b;
    return nullptr;
}

void SpeedRatePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(PlatformColors::separator(palette()));
    // A one-pixel outline reaches one pixel past the rectangle's size, so without the adjustment
    // the right and bottom lines would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SpeedRatePicker::keyPressEvent(QKeyEvent* event) {
    // Arrows on the numeric keypad carry the keypad modifier; masking it lets them count as plain
    // arrows.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // The keyboard goes back where it was when the picker opened (the speed row).
        if (m_returnFocus && m_returnFocus->isVisible())
            m_returnFocus->setFocus(Qt::PopupFocusReason);
        // Handing the focus back can already close the picker through focusChanged; this call
        // covers the case where there was nowhere to return to.
        close();
        return;
    }
    // The arrows walk the rates in their order, wrapping: two rows read as one list.
    int step = 0;
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right)
            step = 1;
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left)
            step = -1;
    }
    const auto focused = std::find(m_buttons.begin(), m_buttons.end(), focusWidget());
    if (step == 0 || focused == m_buttons.end()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto count = std::ptrdiff_t(m_buttons.size());
    // Adding the count keeps the remainder from going negative: with six buttons, a step back from
    // index 0 gives (0 - 1 + 6) % 6 = 5.
    const auto next = ((focused - m_buttons.begin()) + step + count) % count;
    m_buttons[size_t(next)]->setFocus(Qt::TabFocusReason);
}

bool SpeedRatePicker::eventFilter(QObject* watched, QEvent* event) {
    // A click on another window, ours or another application's, takes the activation away.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && watched == window()) {
        close();
        return QWidget::eventFilter(watched, event);
    }
    // The filter sits on the application and sees events for objects that are not widgets, so the
    // type is checked before the cast.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != this && !isAncestorOf(widget))
            close();
    }
    // The event is passed on, so a press outside closes the picker and still acts on what was
    // pressed.
    return QWidget::eventFilter(watched, event);
}

void SpeedRatePicker::mousePressEvent(QMouseEvent* event) {
    event->accept(); // a press on the panel itself stays here
}

void SpeedRatePicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Emitted on hiding rather than in each closing path, so one place serves them all.
    Q_EMIT closed();
}
