/*
 * Carries a pinned image's file drag from the press to the clean-up, and paints the handle. A left
 * press leads straight to beginFileDrag, which prepares a file, hides the window, waits in runDrag
 * for the session to finish, then brings the window back and settles the file's fate. The hidden
 * window, its frame, the file and whether to keep it are held in members between those steps. The
 * destructor runs the same two clean-up steps, so both must do nothing when no drag is pending.
 */
#include "QuickAccessPinDragHandleView.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Symbols/SymbolImage.h"
#include "QuickAccessDragMonitorView.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/ImageFileEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

QuickAccessPinDragHandleView::QuickAccessPinDragHandleView(const QUrl& url, const QImage& shown,
                                                           const QImage& thumb, QWidget* parent)
    : QWidget(parent), fileURL(url), image(shown), thumbnail(thumb) {
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
    runDrag = [this](QMimeData* data, const QImage& preview, QPoint hotSpot) {
        return QuickAccessDragMonitorView::runCopyDrag(this, data, preview, hotSpot);
    };
}

QuickAccessPinDragHandleView::~QuickAccessPinDragHandleView() {
    restoreDraggingWindow();
    cleanupActiveDragFileIfNeeded();
}

// Lower case, and only what follows the last dot: "Shot.JPG" gives "jpg", a name without a suffix
// gives "png". The result picks the encoding as well as the file name's ending.
QString QuickAccessPinDragHandleView::preferredFileExtension() const {
    const QString extension = QFileInfo(fileURL.toLocalFile()).suffix().toLower();
    return extension.isEmpty() ? QStringLiteral("png") : extension;
}

std::optional<QUrl> QuickAccessPinDragHandleView::makeCurrentImageDragFileURL() const {
    // Each empty result here makes beginFileDrag fall back to fileURL.
    if (tempCaptureDirectory.isEmpty())
        return std::nullopt;
    const QString folder = QDir(tempCaptureDirectory).filePath(pinDragsFolderName);
    const QString extension = preferredFileExtension();
    const QFileInfo source(fileURL.toLocalFile());
    const QString suffix = source.suffix();
    QString base = source.fileName();
    // Only the last suffix and its dot go: "Shot.final.PNG" loses four characters, and the copy is
    // named from "Shot.final-pinned" with the extension "png".
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    base += QStringLiteral("-pinned");
    const LogContext context{{QStringLiteral("fileName"), fileURL.fileName()}};
    if (!QDir().mkpath(folder)) {
        logErrorMessage(
            DiagnosticLogCategory::fileAccess,
            QStringLiteral("Pinned screenshot drag file preparation failed: could not create the folder"),
            context);
        return std::nullopt;
    }
    // Encoded before a name is reserved, so an image that can't be encoded leaves no file behind.
    const auto bytes = ImageFileEncoding::imageData(image, extension);
    if (!bytes)
        return std::nullopt;
    // The name is taken with O_EXCL, so an earlier drag's file is never overwritten.
    const auto reserved =
        CaptureOutputNaming::reserveUniqueFileURL(QUrl::fromLocalFile(folder), base, extension);
    if (!reserved) {
        logErrorMessage(DiagnosticLogCategory::fileAccess,
                        QStringLiteral("Pinned screenshot drag file preparation failed"), context);
        return std::nullopt;
    }
    // The reservation already put a file under this name, so a failed write has to remove it.
    if (const auto written = FileOperations::writeAtomically(reserved->toLocalFile(), *bytes); !written) {
        QFile::remove(reserved->toLocalFile());
        logErrorMessage(DiagnosticLogCategory::fileAccess,
                        QStringLiteral("Pinned screenshot drag file preparation failed"), context);
        return std::nullopt;
    }
    return *reserved;
}

QImage QuickAccessPinDragHandleView::dragImage(const QImage& thumbnail) {
    return QuickAccessDragMonitorView::dragImage(thumbnail, dragImageSize, 0.82);
}

void QuickAccessPinDragHandleView::mousePressEvent(QMouseEvent* event) {
    // The m_isDragging test keeps a press that arrives while runDrag is still running from
    // starting a second drag over the first one's state.
    if (event->button() == Qt::LeftButton && !m_isDragging)
        beginFileDrag(event->position().toPoint());
    event->accept(); // a press here never moves the pin window
}

void QuickAccessPinDragHandleView::beginFileDrag(QPoint) {
    const std::optional<QUrl> prepared = makeCurrentImageDragFileURL();
    const QUrl dragged = prepared.value_or(fileURL);
    // Set only for a file written for this drag. With the fallback it stays empty, so the clean-up
    // can't delete the pinned capture itself.
    m_activeDragFileURL = prepared && *prepared != fileURL ? prepared : std::nullopt;
    m_shouldRetainActiveDragFile = false;
    m_isDragging = true;
    if (onDragStateChanged)
        onDragStateChanged(true);
    // A handle that is itself the top-level window is not hidden.
    m_draggingWindow = window() != this ? window() : nullptr;
    m_savedWindowFrame = m_draggingWindow ? std::optional<QRect>(m_draggingWindow->geometry()) : std::nullopt;

    auto* data = new QMimeData;
    data->setUrls({dragged});
    // The pin window would cover the drop targets.
    if (m_draggingWindow)
        m_draggingWindow->hide();
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Pinned screenshot drag started"),
            LogContext{{QStringLiteral("fileName"), dragged.fileName()}});
    // The handle may be destroyed while runDrag runs. The destructor has then already restored the
    // window and cleaned up, and no member may be touched any more.
    QPointer<QuickAccessPinDragHandleView> self(this);
    const bool dropped =
        runDrag(data, dragImage(thumbnail), QPoint(dragImageSize.width() / 2, dragImageSize.height() / 2));
    if (!self)
        return;
    m_isDragging = false;
    // Must be set before the clean-up below, which deletes the file while this is false.
    m_shouldRetainActiveDragFile = dropped;
    if (onDragStateChanged)
        onDragStateChanged(false);
    restoreDraggingWindow();
    cleanupActiveDragFileIfNeeded();
    logInfo(
        DiagnosticLogCategory::action, QStringLiteral("Pinned screenshot drag ended"),
        LogContext{{QStringLiteral("fileName"), fileURL.fileName()},
                   {QStringLiteral("success"), dropped ? QStringLiteral("true") : QStringLiteral("false")}});
}

// Clearing the pointer makes a second call harmless. The frame is set before the window shows, so
// it reappears where it was.
void QuickAccessPinDragHandleView::restoreDraggingWindow() {
    if (m_draggingWindow) {
        if (m_savedWindowFrame)
            m_draggingWindow->setGeometry(*m_savedWindowFrame);
        m_draggingWindow->show();
        m_draggingWindow->raise();
        m_draggingWindow = nullptr;
    }
    m_savedWindowFrame.reset();
}

// A retained file is merely forgotten: with its URL reset, no later call can remove it.
void QuickAccessPinDragHandleView::cleanupActiveDragFileIfNeeded() {
    if (!m_activeDragFileURL)
        return;
    if (!m_shouldRetainActiveDragFile)
        QFile::remove(m_activeDragFileURL->toLocalFile());
    m_activeDragFileURL.reset();
    m_shouldRetainActiveDragFile = false;
}

void QuickAccessPinDragHandleView::enterEvent(QEnterEvent*) {
    m_isHovering = true;
    update();
    if (parentWidget())
        parentWidget()->update(); // its shadow darkens too
}

void QuickAccessPinDragHandleView::leaveEvent(QEvent*) {
    m_isHovering = false;
    update();
    if (parentWidget())
        parentWidget()->update();
}

void QuickAccessPinDragHandleView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = isActive();
    // Active, the handle lifts a little toward the pointer.
    if (active) {
        // Scaling works from the origin, so the centre is moved there and back: a point 40 from
        // the centre ends up 40.6 away.
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.scale(1.015, 1.015);
        p.translate(-centre);
    }
    // Half a pixel in, so that the outline, 1 wide and centred on its path, isn't cut off at the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(active ? 0.94f : 0.86f);
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(active ? 0.16f : 0.08f);
    p.setPen(QPen(stroke, 1));
    p.setBrush(fill);
    p.drawRoundedRect(bounds, 8, 8);
    QColor foreground = palette().color(QPalette::WindowText);
    if (!active)
        foreground.setAlphaF(0.62f);
    QColor grip = palette().color(QPalette::WindowText);
    grip.setAlphaF(0.34f);
    // A grip, the document symbol and a second grip, 8 apart, centred.
    const double rowWidth = 10 + 8 + 14 + 8 + 10;
    // The row is 50 wide and starts 25 left of the centre. The steps below are a part plus its
    // gap: 10 + 8 = 18, then 14 + 8 = 22, so the second grip starts at 40 and ends at 50.
    double x = bounds.center().x() - rowWidth / 2;
    const double cy = bounds.center().y();
    // Three bars, 4.3 apart and centred on cy. Each is 7 wide with 1.5 free on either side, which
    // fills the grip's width of 10.
    auto drawGrip = [&](double left) {
        p.setPen(Qt::NoPen);
        p.setBrush(grip);
        for (int i = -1; i <= 1; ++i)
            p.drawRoundedRect(QRectF(left + 1.5, cy + i * 4.3 - 0.65, 7, 1.3), 0.65, 0.65);
    };
    drawGrip(x);
    x += 18;
    SymbolImage::paint(p, QRectF(x, cy - 8, 14, 16), u"doc.fill", foreground);
    x += 22;
    drawGrip(x);
}
