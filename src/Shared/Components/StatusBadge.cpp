/*
 * Draws a tinted status badge, either a circle with a symbol or a pill with an optional symbol and
 * a label that is elided when space runs out. Size hints and painting share the same measurements
 * from symbolSlotSize and pillSize, so a change to one of these affects both layout and drawing. A
 * configuration change passes through applyConfiguration, which sets the size policy and the
 * spinner timer, before layout and repaint are requested. The timer advances m_spinnerPhase, and
 * paintSpinner turns that phase into the fading of the spokes.
 */
#include "Shared/Components/StatusBadge.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <QHideEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <cmath>

namespace {

constexpr int kSpokes = 8;
// Integer division gives 83 ms per step, so a full turn of 8 spokes takes 664 ms.
constexpr int kSpinnerStepMs = 1000 / 12;

QFont labelFont() {
    return Typography::systemFont(StatusBadge::kCaptionSize, QFont::DemiBold);
}

double symbolSide() {
    return SymbolImage::sideForFontSize(StatusBadge::kCaptionSize);
}

} // namespace

// The timer must exist before applyConfiguration, which starts or stops it. A new widget is not
// yet visible, so the spinner starts later, in showEvent.
StatusBadge::StatusBadge(Configuration configuration, QWidget* parent)
    : QWidget(parent), m_configuration(std::move(configuration)), m_spinnerTimer(new QTimer(this)) {
    m_spinnerTimer->setInterval(kSpinnerStepMs);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerPhase = (m_spinnerPhase + 1) % kSpokes;
        update();
    });
    applyConfiguration();
}

StatusBadge::StatusBadge(const QString& label, std::optional<QString> systemImage, const QColor& tint,
                         Style style, bool showsProgress, QWidget* parent)
    : StatusBadge(Configuration{label, std::move(systemImage), tint, style, showsProgress}, parent) {}

// An equal configuration returns early, which spares the layout and does not restart the current
// spinner step.
void StatusBadge::setConfiguration(Configuration configuration) {
    if (configuration == m_configuration)
        return;
    m_configuration = std::move(configuration);
    applyConfiguration();
    updateGeometry();
    update();
}

void StatusBadge::applyConfiguration() {
    setAccessibleName(m_configuration.label);
    if (m_configuration.style.isCircle())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed); // shrinks by truncating its label
    updateSpinnerTimer();
}

// Progress wins over an image when both are set. paintSymbolSlot tests in the same order, so the
// space reserved fits what is drawn.
QSizeF StatusBadge::symbolSlotSize() const {
    if (m_configuration.showsProgress)
        return {kProgressFrame, kProgressFrame};
    if (m_configuration.systemImage)
        return {symbolSide(), symbolSide()};
    return {0, 0};
}

// The width at which the whole label fits. The spacing counts only between a symbol and a label: a
// slot of 10 and a label of 40.2 give 10 + spacing + 41 plus both paddings, and without a label
// just 10 plus the paddings.
QSizeF StatusBadge::pillSize() const {
    const QFontMetricsF fm(labelFont());
    const QSizeF slot = symbolSlotSize();
    const double labelWidth =
        m_configuration.label.isEmpty() ? 0 : std::ceil(fm.horizontalAdvance(m_configuration.label));
    const double gap = slot.width() > 0 && labelWidth > 0 ? kItemSpacing : 0;
    const double rowHeight = std::max(slot.height(), std::ceil(fm.height()));
    return {kHorizontalPadding * 2 + slot.width() + gap + labelWidth, kVerticalPadding * 2 + rowHeight};
}

QSize StatusBadge::sizeHint() const {
    if (m_configuration.style.isCircle()) {
        const int d = static_cast<int>(std::ceil(m_configuration.style.diameter()));
        return {d, d};
    }
    const QSizeF s = pillSize();
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void StatusBadge::setKeepsWholeLabel(bool keeps) {
    if (m_keepsWholeLabel == keeps)
        return;
    m_keepsWholeLabel = keeps;
    // The flag changes minimumSizeHint, so the layout has to ask for it again.
    updateGeometry();
}

// A pill may shrink until the symbol and an ellipsis remain. Without a label neither the ellipsis
// nor its spacing is reserved.
QSize StatusBadge::minimumSizeHint() const {
    if (m_configuration.style.isCircle() || m_keepsWholeLabel)
        return sizeHint();
    const QFontMetricsF fm(labelFont());
    const QSizeF slot = symbolSlotSize();
    const double ellipsis =
        m_configuration.label.isEmpty() ? 0 : std::ceil(fm.horizontalAdvance(QStringLiteral("…")));
    const double gap = slot.width() > 0 && ellipsis > 0 ? kItemSpacing : 0;
    return {static_cast<int>(std::ceil(kHorizontalPadding * 2 + slot.width() + gap + ellipsis)),
            sizeHint().height()};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor tint = m_configuration.tint;

    if (m_configuration.style.isCircle()) {
        const double d = m_configuration.style.diameter();
        // Centred in the widget, which a layout may have made larger than the diameter.
        const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(tint, 0.14));
        p.drawEllipse(circle);
        const QSizeF slot = symbolSlotSize();
        paintSymbolSlot(p, QRectF(circle.center().x() - slot.width() / 2,
                                  circle.center().y() - slot.height() / 2, slot.width(), slot.height()));
        // Centred on the edge; kept half a point in so the widget's bounds do not cut it.
        p.setPen(QPen(withOpacity(tint, 0.28), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }

    const QSizeF ideal = pillSize();
    // The pill never grows past its ideal width: with an ideal of 120, a widget 150 wide leaves 30
    // empty at the right, and one 80 wide gives a pill of 80 with an elided label.
    const QRectF pill(0, (height() - ideal.height()) / 2, std::min<double>(width(), ideal.width()),
                      ideal.height());
    const double radius = pill.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(tint, 0.12));
    p.drawRoundedRect(pill, radius, radius);
    p.setPen(QPen(withOpacity(tint, 0.24), 1.0));
    p.setBrush(Qt::NoBrush);
    // The outline is inset by half its width, and the radius shrinks by the same amount so that
    // its curve follows the fill.
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    double x = pill.left() + kHorizontalPadding;
    const QSizeF slot = symbolSlotSize();
    if (slot.width() > 0) {
        paintSymbolSlot(p, QRectF(x, pill.center().y() - slot.height() / 2, slot.width(), slot.height()));
        x += slot.width() + (m_configuration.label.isEmpty() ? 0 : kItemSpacing);
    }
    const double available = pill.right() - kHorizontalPadding - x;
    const QString shown = paintedLabel();
    if (!shown.isEmpty()) {
        p.setFont(labelFont());
        p.setPen(tint);
        // The extra 1 exceeds the 0.5 that paintedLabel allows when eliding, so text that just
        // fits is not clipped.
        p.drawText(QRectF(x, pill.top(), available + 1, pill.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

// Repeats the positions of paintEvent from the widget's width, so the text can be found without
// painting. Both calculations must change together, or the label is elided at the wrong place. A
// circle, an empty label or no room left gives an empty string.
QString StatusBadge::paintedLabel() const {
    if (m_configuration.style.isCircle() || m_configuration.label.isEmpty())
        return {};
    const QSizeF slot = symbolSlotSize();
    const double left = kHorizontalPadding + (slot.width() > 0 ? slot.width() + kItemSpacing : 0);
    const double available = std::min<double>(width(), pillSize().width()) - kHorizontalPadding - left;
    if (available <= 0)
        return {};
    // The half point absorbs rounding, so a pill at its ideal width shows the whole label without
    // an ellipsis.
    return QFontMetricsF(labelFont()).elidedText(m_configuration.label, Qt::ElideRight, available + 0.5);
}

void StatusBadge::paintSymbolSlot(QPainter& p, const QRectF& slot) {
    if (m_configuration.showsProgress) {
        // The spinner has its own side length and is centred on the slot, so it need not match the
        // slot's size.
        const double side = kMiniSpinnerSide * kSpinnerScale;
        paintSpinner(p, QRectF(slot.center().x() - side / 2, slot.center().y() - side / 2, side, side));
    } else if (m_configuration.systemImage) {
        SymbolImage::paint(p, slot, *m_configuration.systemImage, m_configuration.tint);
    }
}

// An indeterminate spinner: spokes that fade behind a turning head.
void StatusBadge::paintSpinner(QPainter& p, const QRectF& frame) {
    // The origin moves to the spinner's centre; restore puts it back for the label that paintEvent
    // draws next.
    p.save();
    p.translate(frame.center());
    const double outer = frame.width() / 2;
    const double inner = outer * 0.45;
    // With an outer radius of 5 the stroke is 1.4 and the spokes run from 2.25 to 4.3, where the
    // round cap reaches 5. Below a radius of about 3.6 the minimum of 1 applies.
    const double stroke = std::max(1.0, outer * 0.28);
    for (int i = 0; i < kSpokes; ++i) {
        // Counts the steps since the head passed this spoke; adding kSpokes avoids a negative
        // remainder. At phase 2, spoke 2 has age 0 and full opacity, spoke 1 has age 1, and spoke
        // 3 has age 7 and opacity 0.2.
        const int age = (m_spinnerPhase - i + kSpokes) % kSpokes;
        // Spoke 0 points up, and since y grows downwards the higher ones follow clockwise.
        const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        QColor c = withOpacity(m_configuration.tint, 1.0 - 0.8 * age / (kSpokes - 1));
        p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                   QPointF(std::cos(angle) * (outer - stroke / 2), std::sin(angle) * (outer - stroke / 2)));
    }
    p.restore();
}

// The timer runs only while a spinner is on show, so a hidden badge causes no wake-ups. The phase
// is kept and the turn resumes where it stopped.
void StatusBadge::updateSpinnerTimer() {
    if (m_configuration.showsProgress && isVisible())
        m_spinnerTimer->start();
    else
        m_spinnerTimer->stop();
}

// Qt has already updated isVisible when it sends show and hide events, so updateSpinnerTimer reads
// the new state in both handlers.
void StatusBadge::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinnerTimer();
}

void StatusBadge::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinnerTimer();
}
