#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "Services/Capture/CaptureTypes.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

class QMenu;
class ScreenshotPinImageView;
class ScreenshotPinPanel;
class UserDefaults;

// What a pinned screenshot needs of the rest of the application.
struct ScreenshotPinServices {
    std::function<QCoro::Task<bool>(QImage, double scaleFactor)> copyBitmap;
    // Saves and announces a file as the Download action does, reporting its own errors.
    std::function<QCoro::Task<void>(QImage, double scaleFactor, ImageFormat)> download;
    // Writes a PNG into the temporary-captures folder without announcing it.
    std::function<QCoro::Task<CaptureResult>(QImage, double scaleFactor)> saveForEditing;
    std::function<void(const QUrl&)> openAnnotation;
    std::function<void(const QString& message, bool isError)> showToast;
    std::function<ScreenSpace()> screenSpace;
    UserDefaults* defaults = nullptr;
};

// One pinned screenshot: its window, zoom and rotation and the actions of its menu. Nothing of it
// is written unless the user asks for it.
class ScreenshotPinController : public QObject {
    Q_OBJECT
public:
    static constexpr double maximumZoom = 8;
    static constexpr double minimumEdge = 32;

    ScreenshotPinController(const QImage& image, double scaleFactor, const QRectF& frame,
                            ScreenshotPinServices services);
    ~ScreenshotPinController() override;

    std::function<void()> onClose;

    void show();
    // `anchor` in global y-up points; none: the window's centre.
    void setZoom(double zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoom(double factor, QPointF around);
    QMenu* makeContextMenu(QWidget* parent = nullptr);

    void copyImage();
    void downloadImageAction();
    void editImageAction();
    void rotateAction();
    void restoreImageSizeAction();
    void closeAction();

    double zoomValue() const { return m_zoom; }
    int quarterTurns() const { return m_quarterTurns; }
    double scaleFactor() const { return m_scaleFactor; }
    const QImage& displayImage() const { return m_displayImage; }
    QSizeF baseSize() const;
    // The window's frame in global y-up points.
    QRectF frame() const { return m_frame; }
    ScreenshotPinPanel* panel() const { return m_panel; }
    // A point of the root window in global y-up points.
    QPointF fromRoot(QPointF rootPoint) const;

    static ImageFormat preferredFormat(const UserDefaults& defaults);
    static std::optional<QImage> rotatedClockwise(const QImage& image, int quarterTurns);

    void windowWillClose();

private:
    void setFrame(const QRectF& frame);
    void followWindow();
    QCoro::Task<void> copy(QImage image, double scale);
    QCoro::Task<void> edit(QImage image, double scale);

    ScreenshotPinServices m_services;
    QImage m_originalImage;
    double m_scaleFactor;
    QSizeF m_originalPointSize;
    QImage m_displayImage;
    int m_quarterTurns = 0;
    double m_zoom = 1;
    QRectF m_frame;
    ScreenshotPinPanel* m_panel = nullptr;
    ScreenshotPinImageView* m_imageView = nullptr;
};
