/*
 * Slides a side column in and out by animating this widget's width while the inner panel keeps its
 * full width and is clipped. setShown picks the target width, each animation step changes the
 * width, and the resulting resize lets place position the panel again.
 */
#include "SidebarSlide.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVariantAnimation>

SidebarSlide::SidebarSlide(QWidget* column, Edge edge, QWidget* parent)
    : QWidget(parent), m_column(column), m_edge(edge) {
    // Kept out of any layout of this widget, because a layout would squeeze the panel as the width
    // shrinks.
    m_panel = new QWidget(this);
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* divider = new QFrame(m_panel);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->setParent(m_panel);
    if (edge == Edge::leading) {
        row->addWidget(column);
        row->addWidget(divider);
    } else {
        row->addWidget(divider);
        row->addWidget(column);
    }
    // The full width, column plus divider, is measured once here and serves as the target of every
    // opening.
    m_panel->setFixedWidth(m_panel->sizeHint().width());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFixedWidth(m_panel->width());
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& width) { setFixedWidth(width.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // Hidden only at the end, so the column stays visible while it closes. stop() does not
        // emit finished, so a slide cut short by a new call does not get here.
        if (!m_shown)
            hide();
        // Where the column's controls come to rest; process tests wait for it before a click.
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor column settled"),
                 LogContext{
                     {QStringLiteral("edge"),
                      m_edge == Edge::leading ? QStringLiteral("leading") : QStringLiteral("trailing")},
                     {QStringLiteral("shown"), m_shown ? QStringLiteral("true") : QStringLiteral("false")}});
    });
}

void SidebarSlide::setShown(bool shown, bool animated) {
    m_shown = shown;
    m_animation->stop();
    const int target = shown ? m_panel->width() : 0;
    // Jumps straight to the end state when there is no slide to see; finished is not emitted then,
    // so nothing is logged.
    if (!animated || !window()->isVisible() || (!shown && isHidden())) {
        setFixedWidth(target);
        setVisible(shown);
        return;
    }
    if (shown && isHidden()) {
        // Narrowed before it is shown, otherwise the column would flash at its old width.
        setFixedWidth(0);
        show();
    }
    // Starts from the present width, so a reversal in mid-slide continues without a jump.
    m_animation->setStartValue(width());
    m_animation->setEndValue(target);
    m_animation->start();
}

bool SidebarSlide::isSliding() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void SidebarSlide::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SidebarSlide::place() {
    const int full = m_panel->width();
    // A leading panel keeps its right edge on the slide's right edge: at 100 of 240 wide, x is
    // -140. A trailing one stays at 0 and is cut off on the right.
    m_panel->setGeometry(m_edge == Edge::leading ? width() - full : 0, 0, full, height());
}
