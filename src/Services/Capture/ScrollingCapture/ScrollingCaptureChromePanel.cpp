#include "ScrollingCaptureChromePanel.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

ScrollingCaptureChromePanel::ScrollingCaptureChromePanel(QWidget* rootView, bool ignoresMouse,
                                                         ScreenSpace space, bool composited,
                                                         const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_root(rootView), m_space(space), m_composited(composited) {
    setWindowTitle(title);
    setObjectName(title);
    setWindowFlag(Qt::WindowTransparentForInput, ignoresMouse);
    // An alpha visual whatever runs now: the panel follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool c) {
        m_composited = c;
        applyShape();
        update();
    });
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    WindowSystem::keepAboveEverything(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowInset, shadowInset, shadowInset, shadowInset);
    layout->addWidget(m_root);
}

bool ScrollingCaptureChromePanel::event(QEvent* event) {
    // The view's natural size changed (a new message): the owner lays the chrome out again.
    if (event->type() == QEvent::LayoutRequest && onChromeSizeChange) {
        auto handler = onChromeSizeChange;
        handler();
    }
    return QWidget::event(event);
}

QSizeF ScrollingCaptureChromePanel::chromeSize() const {
    const QSize hint = m_root->sizeHint();
    return {std::max(0.0, std::ceil(double(hint.width()))), std::max(0.0, std::ceil(double(hint.height())))};
}

QRectF ScrollingCaptureChromePanel::chromeFrame() const {
    return m_frame.adjusted(shadowInset, shadowInset, -shadowInset, -shadowInset);
}

QRectF ScrollingCaptureChromePanel::panelFrame(const QPointF& origin, const QSizeF& size) {
    const QRectF grown(origin.x() - shadowInset, origin.y() - shadowInset, size.width() + 2 * shadowInset,
                       size.height() + 2 * shadowInset);
    const double x0 = std::floor(grown.left()), y0 = std::floor(grown.top());
    const double x1 = std::ceil(grown.right()), y1 = std::ceil(grown.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

void ScrollingCaptureChromePanel::place(const QPointF& chromeOrigin, const QSizeF& size) {
    const QRectF frame = panelFrame(chromeOrigin, size);
    if (frame != m_frame || !isVisible()) {
        m_frame = frame;
        const QRect root = m_space.toRoot(frame).toRect();
        m_root->setFixedSize(size.toSize());
        // The size hints the window manager holds change first, so that a smaller panel (a
        // shorter message) is not kept at its old minimum.
        setFixedSize(root.size());
        setGeometry(root);
        applyShape();
        update();
    }
    if (!isVisible())
        QWidget::show();
}

void ScrollingCaptureChromePanel::hide() {
    if (isVisible())
        QWidget::hide();
}

void ScrollingCaptureChromePanel::keepShadowOff(const QRectF& region) {
    if (region == m_shadowFree)
        return;
    m_shadowFree = region;
    applyShape();
}

void ScrollingCaptureChromePanel::applyShape() {
    if (m_frame.isEmpty())
        return;
    const QRect window = m_space.toRoot(m_frame).toRect();
    const QRect chrome(shadowInset, shadowInset, window.width() - 2 * shadowInset,
                       window.height() - 2 * shadowInset);
    // What of the shadow margin lies over the region is cut away; the chrome itself stays whole
    // where the screen left it no room beside the region (a commit then takes it out of the grab).
    QRegion cut;
    if (!m_shadowFree.isEmpty())
        cut = QRegion(m_space.toRoot(m_shadowFree).toAlignedRect().translated(-window.topLeft())) -
              QRegion(chrome);
    if (m_composited) {
        if (cut.isEmpty())
            clearMask();
        else
            setMask(QRegion(rect()) - cut);
        return;
    }
    // No compositing manager: nothing translucent, so the window is its rounded chrome alone.
    if (chromeShape) {
        setMask(chromeShape().translated(shadowInset, shadowInset));
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(chrome), QuorScreenshotTheme::panelCornerRadius,
                        QuorScreenshotTheme::panelCornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

ScrollingCapturePreviewWindow::ScrollingCapturePreviewWindow(ScreenSpace space)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      m_space(space) {
    setWindowTitle(QStringLiteral("scrolling-capture.preview"));
    setObjectName(QStringLiteral("scrolling-capture.preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DeleteOnClose, false);
    WindowSystem::keepAboveEverything(this);
}

void ScrollingCapturePreviewWindow::show(const QImage& image, const QRectF& frame) {
    m_image = image;
    if (frame != m_frame) {
        m_frame = frame;
        setGeometry(m_space.toRoot(frame).toRect());
    }
    update();
    if (!isVisible())
        QWidget::show();
}

void ScrollingCapturePreviewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull())
        p.drawImage(QRectF(rect()), m_image); // stretched into the frame
    p.setPen(QColor(31, 35, 41, int(0.12 * 255)));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
