/*
 * Draws the grip and turns a left-button drag into translation signals. A press records the start
 * point, moves report once the threshold is passed, and the release ends the drag. The widget
 * moves nothing itself; that is left to whoever receives the signals.
 */
#include "InlineAreaDragger.h"
#include "Shared/Localization/Texts/AnnotateQuor.h"

#include "Features/Annotate/InlineArea/AnnotateQuorStrings.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

InlineAreaDragger::InlineAreaDragger(ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_scheme(scheme) {
    setFixedSize(sizeHint());
    setAccessibleName(L10n::AnnotateQuor::moveSelection());
    setCursor(Qt::OpenHandCursor);
}

QColor InlineAreaDragger::dotColor(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.72f, 0.72f, 0.72f) : QColor(100, 106, 115);
}

void InlineAreaDragger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), QuorScreenshotTheme::buttonCornerRadius,
                          QuorScreenshotTheme::buttonCornerRadius);
        p.fillPath(bg, QuorScreenshotTheme::hoverBackground(m_scheme));
    }
    constexpr double dot = 2.5, step = 6.5;
    // The dot grid measures 6.5 + 2.5 = 9 across and 2 * 6.5 + 2.5 = 15.5 down, so in the 20 by 32
    // grip it starts at (5.5, 8.25). Changing `dot` or `step` means changing these sums.
    const QPointF origin((width() - 9) / 2.0, (height() - 15.5) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor(m_scheme));
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            p.drawEllipse(QRectF(origin + QPointF(column * step, row * step), QSizeF(dot, dot)));
}

void InlineAreaDragger::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void InlineAreaDragger::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void InlineAreaDragger::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    // Global coordinates are needed because the toolbar may move under the pointer during the
    // drag, which would distort local ones.
    m_pressGlobal = e->globalPosition();
    m_dragging = false;
}

void InlineAreaDragger::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pressGlobal)
        return;
    const QPointF t = e->globalPosition() - *m_pressGlobal;
    // The threshold applies only until the drag starts, so the selection can still be brought back
    // to its exact start.
    if (!m_dragging && std::hypot(t.x(), t.y()) < minimumDragDistance)
        return;
    m_dragging = true;
    // The translation is the total since the press, not the step since the last move; receivers
    // must add it to the starting position.
    Q_EMIT moveChanged(t, mapTo(window(), e->position().toPoint()));
}

void InlineAreaDragger::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressGlobal)
        return;
    const QPointF t = e->globalPosition() - *m_pressGlobal;
    m_pressGlobal.reset();
    // A press that never passed the threshold ends silently, so moveEnded is not sent for a plain
    // click.
    if (m_dragging)
        Q_EMIT moveEnded(t);
    m_dragging = false;
}
