#include "RecordedOverlayWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <cmath>

namespace {

// 60 repaints a second while something moves.
constexpr int tickMs = 16;
// A frame drawn now is on the screen a refresh later: it shows the animation at that moment, so
// the first frame of a fade-in is already its first step rather than its invisible start.
constexpr double presentationLeadSeconds = 1.0 / 60;
// Below this an antialiased edge or the end of a fade is left out of a shaped window.
constexpr int faintAlpha = 40;

} // namespace

namespace {

Qt::WindowFlags overlayFlags(bool mayTakeInput) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                            Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
    if (!mayTakeInput)
        flags |= Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    return flags;
}

} // namespace

RecordedOverlayWindow::RecordedOverlayWindow(const QRectF& recordingRect, Environment environment,
                                             bool mayTakeInput)
    : QWidget(nullptr, overlayFlags(mayTakeInput)), m_space(environment.space),
      m_rootFrame(m_space.toRoot(recordingRect)), m_composited(environment.composited),
      m_now(std::move(environment.now)) {
    m_monotonic.start();
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, !mayTakeInput);
    // An alpha visual whatever runs now: the window follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool composited) { setComposited(composited); });
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, !mayTakeInput);
    setFocusPolicy(mayTakeInput ? Qt::StrongFocus : Qt::NoFocus);
    const QRect frame = m_rootFrame.toAlignedRect();
    setGeometry(frame);
    setFixedSize(frame.size());
    m_ticker.setInterval(tickMs);
    connect(&m_ticker, &QTimer::timeout, this, &RecordedOverlayWindow::tick);
}

RecordedOverlayWindow::~RecordedOverlayWindow() = default;

quint32 RecordedOverlayWindow::overlayWindowID() const {
    return quint32(const_cast<RecordedOverlayWindow*>(this)->winId());
}

void RecordedOverlayWindow::orderFrontRegardless() {
    (void)winId();
    WindowSystem::setInputRegion(this, {});
    // Nothing drawn yet: nothing of the window may hide the screen.
    showShape(m_composited ? compositedShape() : QList<QRect>{});
    m_ordered = true;
    updatePresence();
}

void RecordedOverlayWindow::updatePresence() {
    if (!m_ordered)
        return;
    const double time = now();
    const bool wanted = showsSomething(time);
    if (wanted == isVisible() && (wanted || m_composited || m_shownShape.isEmpty()))
        return;
    if (!wanted) {
        // Without a compositor the window stays mapped with an empty shape: the next key or click
        // then shows at once, without a map and its exposure to wait for.
        if (m_composited)
            hide();
        else
            (void)shapedContent(time + presentationLeadSeconds, paintBounds());
        return;
    }
    // The shape first, so that the window never shows what it drew before it was unmapped.
    if (m_composited)
        showShape(compositedShape());
    else
        (void)shapedContent(time + presentationLeadSeconds, paintBounds());
    show();
    raise();
    Q_EMIT presented();
}

void RecordedOverlayWindow::setComposited(bool composited) {
    if (composited == m_composited)
        return;
    m_composited = composited;
    if (m_ordered) {
        if (composited) {
            // Unmapped first where it draws nothing, so that its clear area never shows before
            // the compositor takes it; then shaped to where it draws, see-through.
            updatePresence();
            showShape(compositedShape());
        } else {
            // The transparent pixels would show black now: only what is drawn stays.
            (void)shapedContent(now() + presentationLeadSeconds, paintBounds());
            updatePresence();
        }
        update();
    }
    compositingChanged();
}

double RecordedOverlayWindow::now() const {
    return m_now ? m_now() : m_monotonic.nsecsElapsed() / 1e9;
}

QPointF RecordedOverlayWindow::viewPosition(const QPointF& global) const {
    return m_space.toRoot(global) - QPointF(geometry().topLeft());
}

QImage RecordedOverlayWindow::renderAt(double time) {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintContent(painter, time);
    return image;
}

QRect RecordedOverlayWindow::paintBounds() const {
    const QRectF content = contentBounds();
    if (content.isEmpty())
        return {};
    // Antialiased edges reach a little past the geometry.
    return content.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect());
}

QList<QRect> RecordedOverlayWindow::compositedShape() const {
    if (takesInputEverywhere())
        return {rect()};
    const QRect bounds = paintBounds();
    return bounds.isEmpty() ? QList<QRect>{} : QList<QRect>{bounds};
}

void RecordedOverlayWindow::showShape(const QList<QRect>& rects) {
    if (m_hasShape && rects == m_shownShape)
        return;
    WindowSystem::setVisibleRegion(this, rects);
    m_shownShape = rects;
    m_hasShape = true;
}

void RecordedOverlayWindow::repaintContent() {
    const QRect bounds = paintBounds();
    if (m_composited)
        showShape(compositedShape());
    update(QRegion(bounds) + m_paintedBounds);
    m_paintedBounds = bounds;
}

void RecordedOverlayWindow::contentChanged() {
    updatePresence();
    repaintContent();
    if (!m_ticker.isActive())
        m_ticker.start();
}

void RecordedOverlayWindow::tick() {
    repaintContent();
    // One last repaint after the motion ends clears what faded out.
    if (!isAnimating(now())) {
        m_ticker.stop();
        updatePresence();
    }
}

void RecordedOverlayWindow::paintEvent(QPaintEvent*) {
    const double time = now() + presentationLeadSeconds;
    QPainter painter(this);
    if (m_composited) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        paintContent(painter, time);
        return;
    }
    const QRect bounds = paintBounds();
    painter.drawImage(bounds.topLeft(), shapedContent(time, bounds));
}

QImage RecordedOverlayWindow::shapedContent(double time, const QRect& bounds) {
    // The window shows exactly the pixels it draws, at full strength: the shape is where the
    // drawing is more than faint, and what it would blend with is not there.
    QImage drawn(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        paintContent(painter, time);
    }
    drawn = std::move(drawn).convertToFormat(QImage::Format_ARGB32);
    QImage mask(drawn.size(), QImage::Format_MonoLSB);
    mask.setColorTable({QColor(Qt::color0).rgba(), QColor(Qt::color1).rgba()});
    mask.fill(0);
    for (int y = 0; y < drawn.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        uchar* bits = mask.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(line[x]) <= faintAlpha)
                continue;
            line[x] = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            bits[x >> 3] |= uchar(1 << (x & 7));
        }
    }
    const QRegion shape = QRegion(QBitmap::fromImage(mask)).translated(bounds.topLeft());
    showShape(QList<QRect>(shape.begin(), shape.end()));
    return drawn;
}
