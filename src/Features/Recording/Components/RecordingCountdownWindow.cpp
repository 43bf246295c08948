/*
 * Counts down in a small window that lies above the others and lets input through. The coroutine
 * run sets the number and waits in slices of 100 ms, looking before each slice whether the window
 * was cancelled or destroyed. Painting and renderBadge share paintBadge, which draws the current
 * m_value, and the compositing state decides both the disc's opacity and the window mask.
 */
#include "RecordingCountdownWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"

#include <QCoroTimer>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

QCoro::Task<void> timerSleep(int ms) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await pause;
}

// The disc of 120 plus a margin of 10 on each side gives 140.
constexpr int side = int(RecordingCountdownWindow::diameter) + 20;

} // namespace

// The steady clock has no fixed origin, so only the difference between two readings means
// anything.
static qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RecordingCountdownWindow::RecordingCountdownWindow(QPointF centerRoot, bool composited, Sleep sleep,
                                                   Clock clock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      m_sleep(sleep ? std::move(sleep) : Sleep(timerSleep)),
      m_clock(clock ? std::move(clock) : Clock(steadyMs)), m_composited(composited) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An alpha visual whatever runs now: the badge follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool c) {
        m_composited = c;
        applyShape();
        update();
    });
    setObjectName(QStringLiteral("RecordingCountdownWindow"));
    setWindowTitle(QStringLiteral("Recording countdown"));
    setAccessibleName(QStringLiteral("Recording countdown"));
    // The centre is rounded before half the side is taken off: a centre of (500, 400) puts the
    // window at (430, 330).
    setGeometry(QRect(int(std::lround(centerRoot.x())) - side / 2,
                      int(std::lround(centerRoot.y())) - side / 2, side, side));
    setFixedSize(side, side);
    applyShape();
}

// Without a compositing manager the window is its badge's disc, nothing around it.
void RecordingCountdownWindow::applyShape() {
    const int inset = (side - int(diameter)) / 2;
    if (m_composited)
        clearMask();
    else
        setMask(QRegion(inset, inset, int(diameter), int(diameter), QRegion::Ellipse));
}

// The window can be destroyed while the coroutine is suspended, so self is tested before any
// member is touched after a wait. Starting from 3 makes 30 slices; starting from 0 makes none and
// returns true unless cancelled.
QCoro::Task<bool> RecordingCountdownWindow::run(int from) {
    QPointer<RecordingCountdownWindow> self(this);
    show();
    raise();
    WindowSystem::setInputRegion(this, {});
    // Each slice ends at its own deadline from the start, so work that holds the event loop for a
    // moment (the recorder's preparation) does not make the count longer.
    const qint64 start = m_clock();
    int slices = 0;
    for (int v = from; v >= 1; --v) {
        if (!self || m_isCancelled)
            break;
        m_value = v;
        setAccessibleDescription(QString::number(v));
        update();
        for (int slice = 0; slice < 10; ++slice) {
            if (!self || m_isCancelled)
                break;
            ++slices;
            // Slice 5 is due 500 ms after the start. At 430 ms it waits 70; at 650 ms it waits 0,
            // as does slice 6, and slice 7 waits 50, which brings the count back on time. The
            // upper limit keeps a cancel from waiting longer than one slice.
            const qint64 remaining = start + slices * 100 - m_clock();
            auto wait = m_sleep(int(std::clamp<qint64>(remaining, 0, 100)));
            co_await wait;
        }
    }
    // A destroyed window counts as cancelled, and neither hide nor m_isCancelled may be used any
    // more.
    if (!self)
        co_return false;
    hide();
    co_return !m_isCancelled;
}

void RecordingCountdownWindow::paintBadge(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc((side - diameter) / 2, (side - diameter) / 2, diameter, diameter);
    p.setPen(Qt::NoPen);
    // Without a compositing manager the disc cannot be see-through: the same black, opaque.
    p.setBrush(m_composited ? QColor(0, 0, 0, 153) : QColor(0, 0, 0));
    p.drawEllipse(disc);
    QFont font = p.font();
    font.setPixelSize(int(diameter * 0.5));
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, QString::number(m_value));
}

void RecordingCountdownWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels with transparent ones; blending transparent over them
    // would leave the previous number in place.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintBadge(p);
}

QImage RecordingCountdownWindow::renderBadge(qreal devicePixelRatio) const {
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintBadge(p);
    return image;
}
