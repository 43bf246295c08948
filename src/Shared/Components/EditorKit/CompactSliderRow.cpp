/*
 * Ties a slider and a text field to one number held by the caller. refresh() reads that number and
 * the commit callback writes it; in between m_localValue holds it unrounded, and setLocalValue()
 * brings slider, text and spoken value in line with it. A drag runs beginDrag(), dragTo() and
 * endDrag(), reporting to the optional hook as it goes and committing once at the end. Track
 * clicks, keys and typed text commit at once.
 */
#include "CompactSliderRow.h"

#include "Shared/Styles/DesignTokens.h"
#include "SidebarSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

// The width of the range picks the notation: 0 to 0.5 is shown in percent, 1 to 20 as plain
// numbers. The value and commit callbacks must be callable; the drag hook may be empty.
CompactSliderRow::CompactSliderRow(const QString& label, double minimum, double maximum,
                                   std::function<double()> value, std::function<void(double)> commit,
                                   std::function<void(bool, double)> onDragging, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_percent(maximum - minimum <= 1),
      m_value(std::move(value)), m_commit(std::move(commit)), m_onDragging(std::move(onDragging)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, this);
    title->setFont(Typography::labelSmall());
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    title->setPalette(secondary);
    header->addWidget(title);
    header->addStretch(1);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(label);
    m_field->setFont(Typography::labelSmall());
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFrame(false);
    m_field->setFixedWidth(36);
    m_field->setTextMargins(0, 0, 0, 0);
    const QColor fill = SidebarColors::itemDefault();
    const QColor text = withOpacity(SidebarColors::labelSecondary(), 0.9);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(%1,%2,%3,%4); color: rgba(%5,%6,%7,%8);"
                       " border: none; border-radius: %9px; padding: 2px 4px; }")
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alpha())
            .arg(text.red())
            .arg(text.green())
            .arg(text.blue())
            .arg(text.alpha())
            .arg(Size::radiusXs));
    header->addWidget(m_field);
    column->addLayout(header);
    m_slider = new SidebarSlider(label, this);
    m_slider->setKeyUnit(SidebarSlider::unitOf(minimum, maximum), minimum, maximum);
    // Spoken in the shown units: a range of 0 to 1 is heard as 0 to 100.
    m_slider->setSpokenRange(shownNumber(minimum), shownNumber(maximum), 1);
    column->addWidget(m_slider);

    connect(m_slider, &QSlider::sliderPressed, this, &CompactSliderRow::beginDrag);
    connect(m_slider, &QSlider::sliderReleased, this, &CompactSliderRow::endDrag);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // setValue() emits this signal at once. Without the guard a value that was only being
        // shown would come back rounded to a slider step and be committed.
        if (m_movingSlider)
            return;
        const double v = SidebarSlider::value(position, m_minimum, m_maximum);
        if (m_isDragging) {
            dragTo(v);
            return;
        }
        // A click on the track or a key: a whole gesture at once.
        setLocalValue(v);
        m_commit(v);
    });
    // A key: a whole gesture at once, at the exact unit.
    connect(m_slider, &SidebarSlider::keyStepped, this, [this](double v) {
        setLocalValue(v);
        m_commit(v);
    });
    connect(m_field, &QLineEdit::editingFinished, this, &CompactSliderRow::applyTextValue);
    // Giving up the focus lets setLocalValue() write the field's text again.
    connect(m_field, &QLineEdit::returnPressed, m_field, [this] { m_field->clearFocus(); });
    refresh();
}

void CompactSliderRow::refresh() {
    // A value from outside must not pull the thumb away in mid-drag.
    if (m_isDragging)
        return;
    setLocalValue(m_value());
}

void CompactSliderRow::setLocalValue(double value) {
    m_localValue = value;
    m_movingSlider = true;
    m_slider->setValue(sliderPosition(value));
    m_movingSlider = false;
    // Text being typed is left alone while the field has the focus.
    if (!m_field->hasFocus())
        m_field->setText(shownText(value));
    // The whole number shown, rounded as the text is (halves to even), a percentage with its sign.
    m_slider->setSpokenValue(std::nearbyint(shownNumber(value)),
                             m_percent ? shownText(value) + QLatin1Char('%') : shownText(value));
}

double CompactSliderRow::shownNumber(double value) const {
    return m_percent ? value * 100 : value;
}

QString CompactSliderRow::shownText(double value) const {
    return formatWhole(shownNumber(value));
}

int CompactSliderRow::sliderPosition(double value) const {
    return SidebarSlider::position(value, m_minimum, m_maximum);
}

void CompactSliderRow::beginDrag() {
    m_isDragging = true;
    if (m_onDragging)
        m_onDragging(true, m_localValue);
}

void CompactSliderRow::dragTo(double value) {
    value = std::clamp(value, m_minimum, m_maximum);
    setLocalValue(value);
    if (m_isDragging && m_onDragging)
        m_onDragging(true, value);
}

void CompactSliderRow::endDrag() {
    // Cleared first, so a refresh() set off by the commit is not turned away. The hook hears of
    // the end after the value is written.
    m_isDragging = false;
    m_commit(m_localValue);
    if (m_onDragging)
        m_onDragging(false, m_localValue);
}

void CompactSliderRow::applyTextValue() {
    QString text = m_field->text();
    // A fraction is shown and typed as a percentage, its sign optional.
    if (m_percent && text.endsWith(QLatin1Char('%')))
        text.chop(1);
    if (const auto number = parseNumber(text)) {
        // Input out of range is pulled to the nearest limit: in a range of 0 to 1, a typed 150
        // becomes 1.5, then 1, and shows as 100.
        const double v = std::min(std::max(m_percent ? *number / 100 : *number, m_minimum), m_maximum);
        setLocalValue(v);
        m_commit(v);
        // setLocalValue() skips a focused field, so the text is set here too.
        m_field->setText(shownText(v));
        return;
    }
    // Unreadable text commits nothing and gives way to the current value.
    m_field->setText(shownText(m_localValue));
}

std::optional<double> CompactSliderRow::parseNumber(const QString& text) {
    QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A number too large for a double, such as 1e999, fails by its error code; 12a fails because
    // reading stops before the end.
    if (error != std::errc() || end != last || first == last || std::isnan(value))
        return std::nullopt;
    return value;
}

QString CompactSliderRow::formatWhole(double value) {
    // The longest finite double takes 309 digits and a minus sign, so it fits.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    if (error != std::errc())
        return {};
    // to_chars writes no closing zero, hence the explicit length.
    return QString::fromLatin1(buffer, int(end - buffer));
}
