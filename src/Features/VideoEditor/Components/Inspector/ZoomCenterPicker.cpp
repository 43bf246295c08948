/*
 * Lets the user pick a normalised point on a small still with the mouse or the arrow keys. Both
 * routes end in moveTo(), which turns widget coordinates into a clamped point, writes it through
 * the binding and repaints. The point itself is not stored here: painting and key handling read it
 * from the binding each time. Mouse presses and releases also raise the drag signals around those
 * writes.
 */
#include "Features/VideoEditor/Components/Inspector/ZoomCenterPicker.h"

#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ZoomCenterPicker::ZoomCenterPicker(Binding<QPointF> center, QImage previewImage, double pickerSize,
                                   double crosshairSize, QWidget* parent)
    : QWidget(parent), m_center(std::move(center)), m_previewImage(std::move(previewImage)),
      m_width(pickerSize), m_height(pickerSize * 9 / 16), m_crosshairSize(crosshairSize) {
    setObjectName(QStringLiteral("zoomCenterPicker"));
    setAccessibleName(L10n::VideoEditor::zoomCenter());
    // The size comes from m_width and m_height, so both must be initialised first. A picker size
    // of 120 gives a height of 67.5, rounded up to 68.
    setFixedSize(sizeHint());
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ZoomCenterPicker::keyPressEvent(QKeyEvent* event) {
    // The arrows move the centre by a twentieth of the picture (Shift: a hundredth).
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.01 : 0.05;
    QPointF c = m_center();
    switch (event->key()) {
    case Qt::Key_Left:
        c.rx() -= step;
        break;
    case Qt::Key_Right:
        c.rx() += step;
        break;
    case Qt::Key_Up:
        c.ry() -= step;
        break;
    case Qt::Key_Down:
        c.ry() += step;
        break;
    default:
        // Other keys go to the base class, so they can still reach the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    // Converts back to widget coordinates so that keys pass through the same clamp as the mouse:
    // from 0.93, Right gives 0.98, which is stored as 0.95.
    moveTo(QPointF(c.x() * m_width, c.y() * m_height));
}

QSize ZoomCenterPicker::sizeHint() const {
    return {int(std::ceil(m_width)), int(std::ceil(m_height))};
}

void ZoomCenterPicker::setPreviewImage(const QImage& image) {
    m_previewImage = image;
    update();
}

// At 120 by 67.5, a press at (30, 33.75) gives (0.25, 0.5); one at x = -10, outside the widget
// during a drag, gives 0.05.
QPointF ZoomCenterPicker::centerFor(QPointF location) const {
    const auto limit = [](double v) { return std::max(std::min(v, kMaximum), kMinimum); };
    return {limit(location.x() / m_width), limit(location.y() / m_height)};
}

void ZoomCenterPicker::moveTo(QPointF location) {
    m_center(centerFor(location));
    update();
}

void ZoomCenterPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_isDragging = true;
    // Emitted before the first write, so the caller's undo step includes the press itself.
    Q_EMIT dragStarted();
    moveTo(event->position());
}

void ZoomCenterPicker::mouseMoveEvent(QMouseEvent* event) {
    if (m_isDragging)
        moveTo(event->position());
}

// Answers a release only if a press began here, so every dragEnded() follows a dragStarted(). The
// repaint returns the crosshair to its normal size.
void ZoomCenterPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_isDragging)
        return;
    m_isDragging = false;
    update();
    Q_EMIT dragEnded();
}

void ZoomCenterPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, m_width, m_height);
    QPainterPath outline;
    outline.addRoundedRect(frame, Size::radiusSm, Size::radiusSm);
    p.save();
    p.setClipPath(outline);
    if (m_previewImage.isNull()) {
        p.fillRect(frame, withOpacity(QColor(Qt::gray), 0.3));
    } else {
        // Fill the frame keeping the aspect ratio; the overflow is cut off.
        const QSizeF image = m_previewImage.size();
        // The larger ratio covers the frame. A 160 by 120 still gives 0.75 and 0.5625; with 0.75
        // it is drawn 120 by 90 and starts at y = -11.25.
        const double scale = std::max(m_width / image.width(), m_height / image.height());
        const QSizeF drawn = image * scale;
        p.drawImage(QRectF(QPointF((m_width - drawn.width()) / 2, (m_height - drawn.height()) / 2), drawn),
                    m_previewImage);
    }
    const QColor accent = ZoomColors::primary(palette());
    const QPointF c = m_center();
    const QPointF at(c.x() * m_width, c.y() * m_height);
    // The box is two fifths of the frame on each side, whatever the zoom level. Near an edge it
    // reaches past the frame and the clip cuts it.
    const QRectF region(at.x() - 0.2 * m_width, at.y() - 0.2 * m_height, 0.4 * m_width, 0.4 * m_height);
    p.fillRect(region, withOpacity(accent, 0.15));
    p.setPen(QPen(withOpacity(accent, 0.6), 1.5));
    p.drawRect(region.adjusted(0.75, 0.75, -0.75, -0.75));

    // The crosshair: ring, dot and four ticks, a little larger while dragging.
    p.translate(at);
    p.scale(crosshairScale(), crosshairScale());
    const double r = m_crosshairSize / 2;
    // Draws the shape twice, first with a wider dark pen, so the white lines stand out on bright
    // stills.
    const auto shadowed = [&](const QPen& pen, auto draw) {
        p.setPen(QPen(withOpacity(Qt::black, 0.5), pen.widthF() + 1.5));
        draw();
        p.setPen(pen);
        draw();
    };
    p.setBrush(Qt::NoBrush);
    // The radius is 1 less than r so that the 2-wide white line ends exactly at r.
    shadowed(QPen(Qt::white, 2), [&] { p.drawEllipse(QPointF(), r - 1, r - 1); });
    shadowed(QPen(Qt::white, 1.5), [&] {
        p.drawLine(QPointF(4, 0), QPointF(r, 0));
        p.drawLine(QPointF(-4, 0), QPointF(-r, 0));
        p.drawLine(QPointF(0, 4), QPointF(0, r));
        p.drawLine(QPointF(0, -4), QPointF(0, -r));
    });
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(), 2, 2);
    // Drops the clip, the shift and the scale; the border below needs plain widget coordinates.
    p.restore();

    p.setPen(QPen(withOpacity(Qt::white, 0.2), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), Size::radiusSm, Size::radiusSm);
}
