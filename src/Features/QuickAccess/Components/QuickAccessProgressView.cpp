/*
 * Paints the progress, success or failure of a piece of work as a ring on a dark veil. setState
 * stores the state and starts or stops two animations, which only write the drawn fraction and the
 * spinner's angle and ask for a repaint; paintEvent then picks the picture by the state's kind.
 * The failed picture gets its geometry from failureLayout, worked out anew on each call, so the
 * lines reported to a caller and the lines painted come from the same code.
 */
#include "QuickAccessProgressView.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr double veilRadius = 16;
const QColor systemGreen(52, 199, 89);
const QColor systemRed(255, 59, 48);

// Brings a fraction into 0 to 1 for the ring: -0.2 gives 0 and 1.3 gives 1. The test is written as
// a negation because each comparison with NaN is false.
double clampedFraction(double p) {
    if (!(p > 0)) // also NaN
        return 0;
    return std::min(p, 1.0);
}

// `text` broken into lines of at most `width`: at spaces, and inside a word (a host name) only
// where the word alone is wider.
QStringList wrappedLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line is read, since it decides where the line ends
        // and where the next one begins.
        line.setLineWidth(width);
        // The space at a break belongs to the line before it; left in, it would push the centred
        // text to one side.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
} // namespace

QuickAccessProgressView::QuickAccessProgressView(double ringSize, double lineWidth, QWidget* parent)
    : QWidget(parent), m_ringSize(ringSize), m_lineWidth(lineWidth),
      m_progressAnimation(new QVariantAnimation(this)), m_spinner(new QVariantAnimation(this)) {
    // Presses and hovering pass through the veil to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progressAnimation->setDuration(200);
    m_progressAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_progressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_displayed = v.toDouble();
        update();
    });
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(1000);
    // Turns until it is stopped. 0 and 360 degrees look the same, so the start of a new round does
    // not show.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_rotation = v.toDouble();
        update();
    });
}

QuickAccessProgressView::~QuickAccessProgressView() = default;

int QuickAccessProgressView::percentage(double fraction) {
    if (!(fraction > 0))
        return 0;
    // Cut, not rounded: 0.999 reads 99, so the text does not claim 100 before the work is done.
    return int(std::trunc(std::min(fraction, 1.0) * 100));
}

// Only the spinner reacts at once. A ring animation already under way plays to its end, and the
// next setState takes the new setting into account.
void QuickAccessProgressView::setReduceMotion(bool reduceMotion) {
    m_reduceMotion = reduceMotion;
    updateSpinner();
}

void QuickAccessProgressView::setFailureReason(const QString& reason) {
    if (m_failureReason == reason)
        return;
    m_failureReason = reason;
    // The lines are painted, not held in a label, so assistive tools get the reason from here.
    setAccessibleDescription(reason);
    update();
}

// Finds the ring, type size and lines for the failed picture. Take a widget 100 high, a ring of 40
// and a line spacing of 13: the bounds run from 6 to 94 and the centred ring from 30 to 70, so
// text starts at 74. One line ends at 87 and fits; two would end at 100, so the ring has to move.
// Ring, gap and both lines are 70 high, which puts the ring's top at 6 + (88 - 70) / 2 = 15 and
// the text at 59.
QuickAccessProgressView::FailureLayout QuickAccessProgressView::failureLayout() const {
    const QRectF bounds = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QPointF centre = bounds.center();
    const auto ringAt = [&](double side, double top) {
        return QRectF(centre.x() - side / 2, top, side, side);
    };
    FailureLayout layout;
    layout.ring = ringAt(m_ringSize, centre.y() - m_ringSize / 2);
    // Without a reason the ring stays centred and there are no lines, so the other fields are not
    // used for drawing.
    if (m_failureReason.isEmpty())
        return layout;
    constexpr double gap = 4;
    // Under the ring where it stands when the reason is short; else the ring moves up, then
    // shrinks, then the type does, until the whole reason fits under it.
    {
        QFont font = this->font();
        font.setPixelSize(11);
        const QStringList lines = wrappedLines(m_failureReason, font, bounds.width());
        const double top = layout.ring.bottom() + gap;
        if (top + lines.size() * QFontMetricsF(font).lineSpacing() <= bounds.bottom())
            return {layout.ring, font, lines, top};
    }
    for (const int pixels : {11, 10, 9}) {
        // Each type size is tried with the full ring first and then with a ring of 24, so the type
        // shrinks only when the smaller ring did not help. The last pair, 9 pixels with the
        // smaller ring, is taken even if the text is too high; the cut below deals with the rest.
        for (const double side : {m_ringSize, 24.0}) {
            QFont font = this->font();
            font.setPixelSize(pixels);
            const QStringList lines = wrappedLines(m_failureReason, font, bounds.width());
            const double height = side + gap + lines.size() * QFontMetricsF(font).lineSpacing();
            if (height <= bounds.height() || (pixels == 9 && side < m_ringSize)) {
                // Text that is too high starts at the top of the bounds instead of above it.
                const double top = bounds.top() + std::max(0.0, (bounds.height() - height) / 2);
                layout.ring = ringAt(side, top);
                layout.font = font;
                layout.lines = lines;
                layout.top = top + side + gap;
                break;
            }
        }
        // The break above leaves only the inner loop; lines that have been filled in show that a
        // size was chosen.
        if (!layout.lines.isEmpty())
            break;
    }
    // What no size holds ends in an ellipsis on the last line that fits.
    const QFontMetricsF metrics(layout.font);
    // Whole lines only: 60 units at a spacing of 13 hold 4. At least one is kept, so last() below
    // has a line to work on.
    const int room = std::max(1, int((bounds.bottom() - layout.top) / metrics.lineSpacing()));
    if (layout.lines.size() > room) {
        layout.lines = layout.lines.mid(0, room);
        // The ellipsis is added before the text is measured. elidedText leaves a line that fits as
        // it is, so a short last line would otherwise give no sign that more was cut.
        layout.lines.last() =
            metrics.elidedText(layout.lines.last() + QChar(0x2026), Qt::ElideRight, bounds.width());
    }
    return layout;
}

QStringList QuickAccessProgressView::paintedFailureLines() const {
    if (m_state.kind != QuickAccessProcessingState::Kind::failed)
        return {};
    return failureLayout().lines;
}

void QuickAccessProgressView::setState(const QuickAccessProcessingState& state) {
    // Read before m_state is overwritten, as it describes the state being left.
    const bool wasDeterminate =
        m_state.kind == QuickAccessProcessingState::Kind::processing && m_state.progress;
    m_state = state;
    if (state.kind == QuickAccessProcessingState::Kind::processing && state.progress) {
        const double target = clampedFraction(*state.progress);
        // An animation still running to the old fraction would go on writing m_displayed over the
        // new one.
        m_progressAnimation->stop();
        // Only a step from one known fraction to another is eased. The first fraction after any
        // other state lands at once; else the ring would sweep from a value left over from earlier
        // work.
        if (wasDeterminate && !m_reduceMotion && target != m_displayed) {
            m_progressAnimation->setStartValue(m_displayed);
            m_progressAnimation->setEndValue(target);
            m_progressAnimation->start();
        } else {
            m_displayed = target;
        }
    }
    updateSpinner();
    update();
}

// Called whenever the state or the motion setting changes. A spinner that already runs is left
// alone, so repeated states of unknown progress do not break its turn.
void QuickAccessProgressView::updateSpinner() {
    const bool spins =
        m_state.kind == QuickAccessProcessingState::Kind::processing && !m_state.progress && !m_reduceMotion;
    if (spins && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!spins) {
        m_spinner->stop();
        m_rotation = 0;
    }
}

QPainterPath QuickAccessProgressView::checkmarkPath(const QRectF& r, double progress) {
    const QPointF start(r.left(), r.center().y());
    const QPointF corner(r.left() + 0.4 * r.width(), r.bottom());
    const QPointF end(r.right(), r.top());
    auto distance = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    auto interpolate = [](QPointF a, QPointF b, double t) { return a + (b - a) * t; };
    const double len1 = distance(start, corner), len2 = distance(corner, end);
    // Progress is measured along the stroke, not per arm. In a rectangle of 16 by 14 the arms are
    // about 9.5 and 17 long, so a progress of 0.5 draws about 13.2: the whole short arm and about
    // 3.7 of the long one.
    const double drawn = (len1 + len2) * progress;
    QPainterPath path(start);
    if (drawn > len1) {
        path.lineTo(corner);
        path.lineTo(interpolate(corner, end, std::min((drawn - len1) / len2, 1.0)));
    } else {
        path.lineTo(interpolate(start, corner, drawn / len1));
    }
    return path;
}

void QuickAccessProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.5f));
    p.drawRoundedRect(QRectF(rect()), veilRadius, veilRadius);

    const QPointF centre = QRectF(rect()).center();
    // The stroke runs on the ring's inside, as a stroked circle of the ring's frame does.
    const double inset = m_lineWidth / 2;
    const QRectF ring(centre - QPointF(m_ringSize / 2, m_ringSize / 2), QSizeF(m_ringSize, m_ringSize));
    // A 40 ring with a line of 4 gives an ellipse of 36, whose stroke then reaches exactly to the
    // ring's edge.
    const QRectF stroke = ring.adjusted(inset, inset, -inset, -inset);
    using Kind = QuickAccessProcessingState::Kind;
    auto track = [&] {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), m_lineWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(stroke);
    };
    // An arc from 12 o'clock, clockwise, of `fraction` of the circle, turned by `degrees`.
    auto arc = [&](double fraction, double degrees) {
        p.setPen(QPen(Qt::white, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts in sixteenths of a degree, counterclockwise from 3 o'clock. Hence the start at
        // 90 degrees and the negative span: a quarter is a span of -1440.
        p.drawArc(stroke, int(std::lround((90 - degrees) * 16)), -int(std::lround(fraction * 360 * 16)));
    };
    switch (m_state.kind) {
    case Kind::idle:
        // Idle still gets the veil drawn above, but nothing on it.
        return;
    case Kind::processing:
        track();
        if (!m_state.progress) {
            // Under reduced motion a still quarter arc stands for unknown progress.
            if (m_reduceMotion)
                arc(0.25, 0);
            else
                arc(0.7, m_rotation);
            return;
        }
        if (m_displayed > 0)
            arc(m_displayed, 0);
        {
            QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setPixelSize(9);
            font.setWeight(QFont::DemiBold);
            p.setFont(font);
            p.setPen(Qt::white);
            // The text takes the state's own fraction, not the eased one: on a step from 0.3 to
            // 0.5 it reads 50% at once while the ring is still on its way.
            p.drawText(ring, Qt::AlignCenter,
                       QStringLiteral("%1%").arg(percentage(m_state.progress.value_or(0))));
        }
        return;
    case Kind::complete: {
        p.setPen(Qt::NoPen);
        p.setBrush(systemGreen);
        p.drawEllipse(ring);
        const QRectF tick(centre - QPointF(10, 10), QSizeF(20, 20));
        if (m_reduceMotion) {
            SymbolImage::paint(p, tick, u"checkmark", Qt::white);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(checkmarkPath(tick.adjusted(2, 3, -2, -3)));
        }
        return;
    }
    case Kind::failed: {
        const FailureLayout layout = failureLayout();
        const QPointF middle = layout.ring.center();
        // The arm follows the disc, so a ring shrunk to 24 gets an arm of 3 and the cross keeps
        // its proportions.
        const double arm = layout.ring.width() / 8; // the cross: 10 of a 40-point disc
        p.setPen(Qt::NoPen);
        p.setBrush(systemRed);
        p.drawEllipse(layout.ring);
        // The cross drawn as a bold glyph would be: the theme's icon for it comes in a ring.
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(middle + QPointF(-arm, -arm), middle + QPointF(arm, arm));
        p.drawLine(middle + QPointF(arm, -arm), middle + QPointF(-arm, arm));
        p.setFont(layout.font);
        p.setPen(Qt::white);
        const double spacing = QFontMetricsF(layout.font).lineSpacing();
        double y = layout.top;
        for (const QString& line : layout.lines) {
            // The rectangle is wider than the width the lines were wrapped to, but has the same
            // middle, so the text stays centred under the ring.
            p.drawText(QRectF(rect().left(), y, rect().width(), spacing), Qt::AlignHCenter | Qt::AlignTop,
                       line);
            y += spacing;
        }
        return;
    }
    }
}
