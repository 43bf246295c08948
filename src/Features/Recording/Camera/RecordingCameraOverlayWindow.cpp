/*
 * Places, shapes and runs the camera bubble. `create` resolves the device, builds the window and
 * then the session, and joins them by handing the session's frame sink to the preview.
 * `startPreview` and `closeOverlay` bracket the camera's life. The preview holds a plain pointer
 * to a sink the session owns, so it is detached before the session goes.
 * `m_environment.composited` decides between translucent corners and a window cut to shape, and is
 * updated as compositing changes.
 */
#include "RecordingCameraOverlayWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingCameraDeviceProvider.h"
#include "RecordingCameraPreviewView.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>

namespace {

// The rounded rectangle as whole pixels, for the window's shape without a compositor.
QList<QRect> roundedShape(const QSize& size) {
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRectF(QPointF(), QSizeF(size)), RecordingCameraPreviewView::cornerRadius,
                      RecordingCameraPreviewView::cornerRadius);
    p.end();
    // A region made from a bitmap covers its `color1` pixels, here the filled rounded rectangle,
    // as a set of plain rectangles.
    const QRegion region(mask);
    return QList<QRect>(region.begin(), region.end());
}

} // namespace

QRectF RecordingCameraOverlayWindow::overlayFrame(const QRectF& r) {
    const double w = r.width();
    const double h = r.height();
    const double availableWidth = std::max(w - 2 * edgeInset, 1.0);
    const double availableHeight = std::max(h - 2 * edgeInset, 1.0);
    // A rectangle 800 wide gives 0.28 * 800 = 224, within 120 to 280, and a height of 126. The
    // available width may then push it below the minimum.
    double width = std::min(std::max(minimumWidth, 0.28 * w), maximumWidth);
    if (availableWidth < width)
        width = availableWidth;
    double height = width / (16.0 / 9.0);
    // In a low rectangle the height decides: 600 by 100 leaves 52 after the insets, less than the
    // 94.5 wanted, so the bubble becomes about 92.4 by 52.
    if (availableHeight < height) {
        height = availableHeight;
        width = availableHeight * 16.0 / 9.0;
    }
    // The inset shrinks when there is no room for it: a width of 20 leaves a bubble 1 wide with
    // 9.5 on either side, so it is centred instead of spilling out.
    const double horizontalMargin = std::min(std::max((w - width) / 2, 0.0), edgeInset);
    const double verticalMargin = std::min(std::max((h - height) / 2, 0.0), edgeInset);
    return QRectF(r.x() + w - horizontalMargin - width, r.y() + verticalMargin, width, height);
}

std::expected<std::unique_ptr<RecordingCameraOverlayWindow>, RecordingCameraFailure>
RecordingCameraOverlayWindow::create(CameraSystem& cameras, const QRectF& recordingRect,
                                     const std::optional<QString>& deviceID, Environment environment) {
    const auto device = RecordingCameraDeviceProvider::captureDevice(cameras, deviceID);
    if (!device)
        return std::unexpected(RecordingCameraOverlayError::noDevice);
    std::unique_ptr<RecordingCameraOverlayWindow> window(
        new RecordingCameraOverlayWindow(recordingRect, environment));
    // The session keeps the handler but does not own the view, so the guarded pointer turns a call
    // after the view's destruction into nothing.
    QPointer<RecordingCameraPreviewView> preview(window->m_preview);
    auto session = RecordingCameraCaptureSession::create(cameras, *device, [preview](bool available) {
        if (preview)
            preview->setCameraAvailable(available);
    });
    if (!session)
        return std::unexpected(session.error());
    window->m_session = std::move(*session);
    window->m_preview->attach(&window->m_session->frames());
    return window;
}

namespace {

Qt::WindowFlags bubbleFlags() {
    return Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
}

} // namespace

RecordingCameraOverlayWindow::RecordingCameraOverlayWindow(const QRectF& recordingRect,
                                                           Environment environment)
    : QWidget(nullptr,
              bubbleFlags() | (environment.composited ? Qt::WindowFlags() : Qt::NoDropShadowWindowHint)),
      m_environment(environment) {
    setWindowTitle(QStringLiteral("Recording camera"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An alpha visual whatever runs now: the bubble follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool composited) {
        m_environment.composited = composited;
        applyShape();
        update();
    });
    setFocusPolicy(Qt::NoFocus);
    // Rounded outwards to whole pixels, so that no fraction of the frame is cut off.
    const QRect frame = environment.space.toRoot(overlayFrame(recordingRect)).toAlignedRect();
    setGeometry(frame);
    setFixedSize(frame.size());
    m_preview = new RecordingCameraPreviewView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
}

RecordingCameraOverlayWindow::~RecordingCameraOverlayWindow() {
    m_preview->attach(nullptr);
    m_session.reset();
}

quint32 RecordingCameraOverlayWindow::overlayWindowID() const {
    return quint32(const_cast<RecordingCameraOverlayWindow*>(this)->winId());
}

void RecordingCameraOverlayWindow::startPreview() {
    (void)winId();
    // The native window was created just above, so the input region and the shape are in place
    // before the first show.
    WindowSystem::setInputRegion(this, {});
    applyShape();
    show();
    raise();
    if (m_session)
        m_session->start();
}

// Without a compositing manager the window is its rounded picture, nothing around it.
void RecordingCameraOverlayWindow::applyShape() {
    // Unlike `winId()`, this does not create the native window. A compositing change before that
    // is only remembered, and `startPreview` applies it.
    if (!internalWinId())
        return;
    WindowSystem::setVisibleRegion(this, m_environment.composited ? std::nullopt
                                                                  : std::optional(roundedShape(size())));
}

void RecordingCameraOverlayWindow::closeOverlay() {
    // The session is gone afterwards: a second call just hides the window, and `startPreview`
    // would show it without starting a camera.
    m_preview->attach(nullptr);
    if (m_session)
        m_session->stop();
    m_session.reset();
    hide();
}

void RecordingCameraOverlayWindow::paintEvent(QPaintEvent*) {
    // Only the preview draws; the window's own pixels stay clear around its rounded corners.
    if (!m_environment.composited)
        return;
    QPainter p(this);
    // Source mode writes the transparent pixels themselves; blending them over the old content
    // would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
}
