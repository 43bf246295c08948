/*
 * Shows the preset rates as a grid of buttons in a popup and reports the chosen one through a
 * callback. A click does not change the picker's own rate: the owner applies the choice and calls
 * setRate, which stores the rate and repaints the buttons. The buttons hold no highlight state, as
 * they ask the picker's isCurrent each time they paint. Hiding the popup, for whatever reason,
 * emits closed.
 */
#include "Features/VideoEditor/Components/SpeedRatePicker.h"

#include "Features/VideoEditor/Components/SpeedColors.h"
#include "Features/VideoEditor/Models/FactorText.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Keeps a reference to the picker, which must outlive it; the picker is also its parent widget and
// deletes it.
class RateButton : public QAbstractButton {
public:
    RateButton(double rate, const SpeedRatePicker& picker, QWidget* parent)
        : QAbstractButton(parent), m_rate(rate), m_picker(picker) {
        setText(SpeedRatePicker::label(rate));
        setObjectName(text());
        setFont(Typography::systemFont(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Sizes are rounded up before the padding so the text is not cut: a text 23.4 wide and
        // 13.2 high gives 24 + 8 = 32 by 14 + 10 = 24.
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 8,
                static_cast<int>(std::ceil(m.height())) + 10};
    }

protected:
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
    : QWidget(parent, Qt::Popup), m_rate(rate), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("SpeedRatePicker"));
    // The fixed width is shared by three columns: 180 less two margins of 12 and two gaps of 6
    // leaves 144, or 48 for each button.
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
        connect(b, &QAbstractButton::clicked, this, [this, r] {
            // An empty std::function throws when called, so a picker without a callback just
            // ignores the click.
            if (m_onSelect)
                m_onSelect(r);
        });
        // Fills row by row: index 4 goes to row 1, column 1.
        grid->addWidget(b, index / 3, index % 3);
        m_buttons.push_back(b);
        ++index;
    }
    column->addLayout(grid);
}

QString SpeedRatePicker::label(double rate) {
    return FactorText::significant(rate);
}

bool SpeedRatePicker::isCurrent(double rate) const {
    return std::abs(rate - m_rate) < 0.001;
}

// Does not call m_onSelect, so a change coming from the document cannot loop back into it. The
// rate is stored before the repaint, which reads it.
void SpeedRatePicker::setRate(double rate) {
    if (rate == m_rate)
        return;
    m_rate = rate;
    for (QAbstractButton* b : m_buttons)
        b->update();
}

// Matches by label rather than by number, which avoids comparing doubles; null when no preset has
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
    // An outline drawn with a one-pixel pen reaches one pixel past its rectangle, so the right and
    // bottom edges are pulled in to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SpeedRatePicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}
