#include "ScrollingCaptureChromePanel.h"

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <cmath>

ScrollingCaptureChromePanel::ScrollingCaptureChromePanel(QWidget* rootView, bool ignoresMouse,
                                                         std::function<ScreenSpace()> space, bool composited)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus |
                           (ignoresMouse ? Qt::WindowTransparentForInput : Qt::Widget)),
      m_root(rootView), m_space(std::move(space)), m_composited(composited) {
    setAttribute(Qt::WA_TranslucentBackground, composited);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    const int inset = int(shadowInset);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(m_root);
    WindowSystem::keepAboveEverything(this);
}

QSizeF ScrollingCaptureChromePanel::chromeSize(QSizeF natural) {
    const double twice = 2 * shadowInset;
    return {std::max(0.0, std::ceil(natural.width()) - twice),
            std::max(0.0, std::ceil(natural.height()) - twice)};
}

QSizeF ScrollingCaptureChromePanel::chromeSize() const {
    const QSize hint = m_root->sizeHint().expandedTo(m_root->minimumSizeHint());
    return chromeSize(QSizeF(hint) + QSizeF(2 * shadowInset, 2 * shadowInset));
}

QRectF ScrollingCaptureChromePanel::chromeFrame() const {
    return m_frame.adjusted(shadowInset, shadowInset, -shadowInset, -shadowInset);
}

QRectF ScrollingCaptureChromePanel::panelFrame(QPointF origin, QSizeF size) {
    const QRectF grown(origin.x() - shadowInset, origin.y() - shadowInset, size.width() + 2 * shadowInset,
                       size.height() + 2 * shadowInset);
    const double x0 = std::floor(grown.x()), y0 = std::floor(grown.y());
    const double x1 = std::ceil(grown.x() + grown.width()), y1 = std::ceil(grown.y() + grown.height());
    return {x0, y0, x1 - x0, y1 - y0};
}

void ScrollingCaptureChromePanel::place(QPointF chromeOrigin, QSizeF size) {
    const QRectF frame = panelFrame(chromeOrigin, size);
    if (frame != m_frame || !isVisible()) {
        m_frame = frame;
        const QRect root = m_space().toRoot(frame).toRect();
        m_root->setFixedSize(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
        setGeometry(root);
        applyShape();
        update();
    }
    if (!isVisible())
        show();
}

void ScrollingCaptureChromePanel::hide() {
    if (isVisible())
        QWidget::hide();
}

bool ScrollingCaptureChromePanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && onChromeSizeChange) {
        const bool handled = QWidget::event(event);
        auto notify = onChromeSizeChange;
        notify();
        return handled;
    }
    return QWidget::event(event);
}

void ScrollingCaptureChromePanel::applyShape() {
    if (m_composited)
        return;
    // No compositing manager: the window is cut to the chrome's rounded shape.
    QPainterPath path;
    const QRectF chrome = QRectF(rect()).adjusted(shadowInset, shadowInset, -shadowInset, -shadowInset);
    path.addRoundedRect(chrome, QuorScreenshotTheme::panelCornerRadius,
                        QuorScreenshotTheme::panelCornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
