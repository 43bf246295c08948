#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;

// The handle at the bottom of a pinned screenshot that drags the image out as a file. Each drag
// writes a fresh file from the image shown into the "PinDrags" folder, so the pinned capture
// itself is never handed out; when that file cannot be written the capture's own file goes. The
// pin window hides while the drag runs. A refused drag removes its file. A file a drop accepted
// belongs to the receiving application, which may read it long after the drop: it stays when the
// pin closes, as the canvas's accepted drag files do, until the launch-time clean-up of the
// temporary-captures folder.
class QuickAccessPinDragHandleView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize dragImageSize{120, 80};
    static inline const QString pinDragsFolderName = QStringLiteral("PinDrags");

    QuickAccessPinDragHandleView(const QUrl& fileURL, const QImage& image, const QImage& thumbnail,
                                 QWidget* parent = nullptr);
    ~QuickAccessPinDragHandleView() override;

    QUrl fileURL;
    QImage image;
    QImage thumbnail;
    // The temporary-captures folder; "PinDrags" is made inside it.
    QString tempCaptureDirectory;
    std::function<void(bool dragging)> onDragStateChanged;
    // Runs the drag session (taking the data) and returns whether a drop took the file.
    std::function<bool(QMimeData* data, const QImage& preview, QPoint hotSpot)> runDrag;

    // The file written for a drag of the image now shown; none when it cannot be written.
    std::optional<QUrl> makeCurrentImageDragFileURL() const;
    QString preferredFileExtension() const;
    bool isDragging() const { return m_isDragging; }
    static QImage dragImage(const QImage& thumbnail);

    void beginFileDrag(QPoint pressPosition);

    bool isActive() const { return m_isDragging || m_isHovering; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restoreDraggingWindow();
    void cleanupActiveDragFileIfNeeded();

    bool m_isDragging = false;
    bool m_isHovering = false;
    QPointer<QWidget> m_draggingWindow;
    std::optional<QRect> m_savedWindowFrame;
    std::optional<QUrl> m_activeDragFileURL;
    bool m_shouldRetainActiveDragFile = false;
};
