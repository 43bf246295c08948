/*
 * Keeps one pinned image in its own window and turns zoom, rotation and menu choices into a new
 * window frame or a call to a service. The frame is held in global y-up points and converted to
 * root window coordinates when it is applied; a move of the window is read back the other way.
 * Zoom and rotation both end in setZoom, which derives the size from the original point size, the
 * quarter turns and the zoom. Copying and editing run as coroutines that may outlast the
 * controller, so they take along what they need.
 */
#include "ScreenshotPinController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "ScreenshotPinPanel.h"
#include "Services/Capture/ScreenshotImageFormat.h"
#include "Shared/Localization/Texts/CaptureOutput.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/ScreenshotPin.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <cmath>
#include <utility>

ScreenshotPinController::ScreenshotPinController(const QImage& image, double scaleFactor, const QRectF& frame,
                                                 ScreenshotPinServices services)
    : m_services(std::move(services)), m_originalImage(image),
      m_scaleFactor(scaleFactor > 1 ? scaleFactor : 1), m_originalPointSize(frame.size()),
      m_displayImage(image), m_frame(frame) {
    m_panel = new ScreenshotPinPanel;
    m_imageView = new ScreenshotPinImageView(m_panel);
    m_imageView->setImage(image);
    m_imageView->setController(this);
    setFrame(frame);
    // The panel is released with deleteLater and can outlive the controller, so its callbacks
    // check a guarded pointer.
    QPointer<ScreenshotPinController> self(this);
    m_panel->onCopy = [self] {
        if (self)
            self->copyImage();
    };
    m_panel->onClose = [self] {
        if (self)
            self->windowWillClose();
    };
    m_panel->onMoved = [self] {
        if (self)
            self->followWindow();
    };
}

ScreenshotPinController::~ScreenshotPinController() {
    if (m_panel) {
        // Deletion waits for the event loop. Clearing the callbacks first keeps the panel from
        // reporting to a controller that is already being destroyed.
        m_panel->onClose = nullptr;
        m_panel->onCopy = nullptr;
        m_panel->onMoved = nullptr;
        m_panel->deleteLater();
    }
}

void ScreenshotPinController::show() {
    m_panel->show();
}

QPointF ScreenshotPinController::fromRoot(QPointF rootPoint) const {
    const ScreenSpace space = m_services.screenSpace ? m_services.screenSpace() : ScreenSpace();
    return space.fromRoot(rootPoint);
}

// The size at zoom 1. An odd number of turns swaps the sides: 400 by 300 becomes 300 by 400 after
// one turn and is 400 by 300 again after two.
QSizeF ScreenshotPinController::baseSize() const {
    return m_quarterTurns % 2 ? m_originalPointSize.transposed() : m_originalPointSize;
}

// Keeps the exact frame in points and gives the window its rounded counterpart. The image view is
// sized from the same rounded rectangle, so it fills the window without a gap.
void ScreenshotPinController::setFrame(const QRectF& frame) {
    m_frame = frame;
    const ScreenSpace space = m_services.screenSpace ? m_services.screenSpace() : ScreenSpace();
    const QRect root = space.toRoot(frame).toRect();
    m_panel->setGeometry(root);
    m_imageView->setGeometry(0, 0, root.width(), root.height());
    m_imageView->update();
}

// Dragged away, the pin zooms and turns where it now is.
void ScreenshotPinController::followWindow() {
    const ScreenSpace space = m_services.screenSpace ? m_services.screenSpace() : ScreenSpace();
    const QRect now = m_panel->geometry();
    // Compared after rounding, so a move that setFrame itself caused leaves the exact frame alone.
    // Taking the rounded geometry back each time would let small errors add up over repeated
    // zooms.
    if (space.toRoot(m_frame).toRect() != now)
        m_frame = space.fromRoot(QRectF(now));
}

// Keeps the anchor at the same relative place in the window. For a 400 by 300 frame at (100, 100)
// with the anchor at (200, 250), rx is 0.25 and ry is 0.5. Zoom 2 gives 800 by 600 with its origin
// at (0, -50), and the anchor is still a quarter across and halfway up.
void ScreenshotPinController::setZoom(double wanted, std::optional<QPointF> anchorPoint) {
    const QSizeF base = baseSize();
    const QRectF frame = m_frame;
    const QPointF anchor = anchorPoint.value_or(frame.center());
    const double rx = frame.width() > 0 ? (anchor.x() - frame.x()) / frame.width() : 0.5;
    const double ry = frame.height() > 0 ? (anchor.y() - frame.y()) / frame.height() : 0.5;
    const double shorter = std::max(std::min(base.width(), base.height()), 1.0);
    // The shorter edge may not shrink below minimumEdge: for 400 by 200 the limit is 32 / 200 =
    // 0.16. For 100 by 20 it would be 1.6, so it is capped at 1 and a small image can still be
    // shown at its own size.
    const double smallest = std::min(minimumEdge / shorter, 1.0);
    m_zoom = std::min(std::max(wanted, smallest), maximumZoom);
    const double width = std::round(base.width() * m_zoom);
    const double height = std::round(base.height() * m_zoom);
    setFrame(
        QRectF(std::round(anchor.x() - width * rx), std::round(anchor.y() - height * ry), width, height));
}

void ScreenshotPinController::zoom(double factor, QPointF around) {
    // A factor that is NaN, infinite, zero or negative is ignored, as it would spoil the stored
    // zoom that later factors multiply.
    if (!std::isfinite(factor) || factor <= 0)
        return;
    setZoom(m_zoom * factor, around);
}

// The enabled states are worked out while the menu is built and do not follow later zooming, so a
// menu needs to be made for each opening. Without a parent, the caller owns it.
QMenu* ScreenshotPinController::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QPointer<ScreenshotPinController> self(this);
    const auto add = [&](const QString& title, void (ScreenshotPinController::*action)(), bool enabled) {
        QAction* item = menu->addAction(title);
        item->setEnabled(enabled);
        QObject::connect(item, &QAction::triggered, menu, [self, action] {
            if (self)
                (self.data()->*action)();
        });
    };
    add(L10n::ScreenshotPin::copyImage(), &ScreenshotPinController::copyImage, true);
    add(L10n::ScreenshotPin::downloadImage(), &ScreenshotPinController::downloadImageAction, true);
    add(L10n::ScreenshotPin::editImage(), &ScreenshotPinController::editImageAction, true);
    menu->addSeparator();
    add(L10n::ScreenshotPin::rotate(), &ScreenshotPinController::rotateAction, true);
    // A small tolerance, since multiplying by zoom factors seldom lands on exactly 1.
    add(L10n::ScreenshotPin::restoreImageSize(), &ScreenshotPinController::restoreImageSizeAction,
        std::abs(m_zoom - 1) > 0.001);
    menu->addSeparator();
    add(L10n::Common::close(), &ScreenshotPinController::closeAction, true);
    return menu;
}

// Uses the rotated image at its full pixels; the zoom affects the window alone.
void ScreenshotPinController::copyImage() {
    copy(m_displayImage, m_scaleFactor);
}

// The pin may close while the clipboard or the disk is busy: what runs after the wait is copied
// into the call, never read from the controller.
QCoro::Task<void> ScreenshotPinController::copy(QImage image, double scale) {
    const auto showToast = m_services.showToast;
    auto copying = m_services.copyBitmap(std::move(image), scale);
    const bool copied = co_await copying;
    if (copied)
        showToast(L10n::Common::copiedToClipboard(), false);
    else
        showToast(L10n::CaptureOutput::copyImageFailed(), true);
}

// Shows no toast, as the download service reports its own outcome. The defaults pointer is
// dereferenced here and must have been set.
void ScreenshotPinController::downloadImageAction() {
    m_services.download(m_displayImage, m_scaleFactor, preferredFormat(*m_services.defaults));
}

void ScreenshotPinController::editImageAction() {
    edit(m_displayImage, m_scaleFactor);
}

QCoro::Task<void> ScreenshotPinController::edit(QImage image, double scale) {
    const auto showToast = m_services.showToast;
    const auto openAnnotation = m_services.openAnnotation;
    auto saving = m_services.saveForEditing(std::move(image), scale);
    const CaptureResult result = co_await saving;
    // Results that are neither success nor failure end without a message.
    if (result.kind() == CaptureResult::Kind::success)
        openAnnotation(result.url());
    else if (result.kind() == CaptureResult::Kind::failure)
        showToast(result.error()->localizedDescription(), true);
}

// Each turn starts from the original image, so repeated turns do not build on each other and the
// fourth gives the original back. If no rotated image can be made, nothing changes.
void ScreenshotPinController::rotateAction() {
    const int turns = (m_quarterTurns + 1) % 4;
    const std::optional<QImage> rotated = rotatedClockwise(m_originalImage, turns);
    if (!rotated)
        return;
    // Stored before setZoom, which reads it through baseSize to swap the sides. The unchanged zoom
    // is then applied again around the window's centre.
    m_quarterTurns = turns;
    m_displayImage = *rotated;
    m_imageView->setImage(*rotated);
    setZoom(m_zoom);
}

void ScreenshotPinController::restoreImageSizeAction() {
    setZoom(1);
}

void ScreenshotPinController::closeAction() {
    m_panel->close();
}

void ScreenshotPinController::windowWillClose() {
    // The callback is taken out before it is called, so a second close notice finds nothing to
    // run. Holding it in a local also keeps it alive if the call destroys this controller.
    if (auto close = std::exchange(onClose, nullptr))
        close();
}

ImageFormat ScreenshotPinController::preferredFormat(const UserDefaults& defaults) {
    return screenshotImageFormat(defaults);
}

std::optional<QImage> ScreenshotPinController::rotatedClockwise(const QImage& image, int quarterTurns) {
    // Brings any count into 0 to 3, negative ones included: -1 gives 3 and 5 gives 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return image;
    const int w = image.width(), h = image.height();
    QImage result(turns % 2 ? h : w, turns % 2 ? w : h, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.setDevicePixelRatio(image.devicePixelRatio());
    // A new QImage has undefined pixels and the drawing blends over them, so they are cleared
    // first.
    result.fill(Qt::transparent);
    QPainter p(&result);
    // Whole quarter turns map pixels onto pixels: no interpolation.
    p.translate(result.width() / 2.0, result.height() / 2.0);
    p.rotate(90.0 * turns); // y down: positive angles turn clockwise
    p.drawImage(QRectF(-w / 2.0, -h / 2.0, w, h), image);
    return result;
}
