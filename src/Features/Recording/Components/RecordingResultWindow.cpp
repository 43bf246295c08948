/*
 * Sizes and places the result card around the recorded rectangle, then wraps it in a window with
 * room for the shadow. The constructor runs the three static functions in order: chromeSize gives
 * the card's size, chromeOrigin its corner, windowFrame the outer rectangle. All of that is y-up,
 * and only the last step converts to root coordinates for move(). The size stays fixed afterwards;
 * what changes is the mask, which applyShape sets or clears as compositing comes and goes.
 */
#include "RecordingResultWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingScreens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QCursor>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {
double roundedPoint(double v) {
    return std::round(v); // halves away from zero
}
} // namespace

// The anchor's width is held between 480 and the screen's limit, and the height follows from its
// aspect. If the video is then too tall, the height is cut and the width shrinks with it, though
// never under 480. A 600 by 1200 anchor on a 1440 by 900 screen has aspect 2 and wants 1200 points
// of video; 768 are available, the matching width of 384 is raised to 480, and the card is 480 by
// 840.
QSizeF RecordingResultWindow::chromeSize(const QSizeF& anchorSize, const QRectF& screenFrame) {
    const double aspect =
        anchorSize.width() > 0 && anchorSize.height() > 0 ? anchorSize.height() / anchorSize.width() : 0.5625;
    const double upper = std::max(minimumWidth, std::min(screenFrame.width() - 40, maximumWidth));
    double width = std::min(upper, std::max(anchorSize.width(), minimumWidth));
    const double available = std::max(screenFrame.height() - 60 - controlsHeight, 160.0);
    double videoHeight = aspect * width;
    if (available < videoHeight) {
        videoHeight = available;
        width = std::max(minimumWidth, std::min(available / aspect, width));
    }
    return QSizeF(roundedPoint(width), roundedPoint(controlsHeight + videoHeight));
}

QPointF RecordingResultWindow::chromeOrigin(const QSizeF& size, const QRectF& anchorRect,
                                            const QRectF& frame) {
    // The outer max wins, so a card too large for the frame keeps its margin at the left and lower
    // edges and runs over at the right and upper ones.
    const double x = std::max(frame.left() + 10, std::min(frame.right() - size.width() - 10,
                                                          anchorRect.center().x() - size.width() / 2));
    const double y = std::max(frame.top() + 10, std::min(frame.bottom() - size.height() - 10,
                                                         anchorRect.center().y() - size.height() / 2));
    return QPointF(x, y);
}

QRectF RecordingResultWindow::windowFrame(const QRectF& card, const QRectF& screenFrame) {
    // For a card 10 points from the left edge, the 16-point margin is cut to 10 on that side and
    // stays 16 on the others.
    const QRectF shadowed = card.adjusted(-shadowInset, -shadowInset, shadowInset, shadowInset);
    const QRectF within = shadowed.intersected(screenFrame);
    // A card that reaches past the frame itself keeps its whole margin.
    return within.contains(card) ? within : shadowed;
}

RecordingResultWindow::RecordingResultWindow(RecordingResultModel& model, const QRectF& anchorRect,
                                             RecordingResultActions actions, Environment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_anchor(anchorRect) {
    setObjectName(QStringLiteral("RecordingResultWindow"));
    setWindowTitle(QStringLiteral("Recording result"));
    // An alpha visual whatever runs now: the panel follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool composited) { applyShape(composited); });
    // Closing only hides the window. It has no parent either, so its creator must delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    WindowSystem::keepAboveEverything(this);
    WindowSystem::takeFocusWhenClicked(this);

    const QRectF screen =
        environment.screenFrame
            ? *environment.screenFrame
            : RecordingScreens::visibleFrameFor(anchorRect, RecordingScreens::current(),
                                                RecordingScreens::space().fromRoot(QPointF(QCursor::pos())));
    const QSizeF size = chromeSize(anchorRect.size(), screen);
    m_card = QRectF(chromeOrigin(size, anchorRect, screen), size);
    const QRectF frame = windowFrame(m_card, screen);
    // Global y-up: the frame's top is the window's lower edge on the screen.
    const int left = qRound(m_card.left() - frame.left()), right = qRound(frame.right() - m_card.right());
    const int above = qRound(frame.bottom() - m_card.bottom()), below = qRound(m_card.top() - frame.top());
    // applyShape cuts its mask from this rectangle, so it must be set before the call below.
    m_cardInWindow = QRect(left, above, int(size.width()), int(size.height()));
    // Built from the same integers as the layout's margins, not from the frame's own size, so the
    // fixed-size view fills its cell exactly even where the margins were rounded.
    setFixedSize(left + int(size.width()) + right, above + int(size.height()) + below);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(left, above, right, below);
    m_view = new RecordingResultView(model, std::move(actions), size.height() - controlsHeight,
                                     environment.scheme, this);
    m_view->setFixedSize(size.toSize());
    layout->addWidget(m_view);
    applyShape(environment.composited);
    // The whole frame is converted, not the card, because the window's corner includes the margin.
    const QRectF root = RecordingScreens::space().toRoot(frame);
    move(root.topLeft().toPoint());
}

// Without a compositing manager the window is the card's rounded shape, with no shadow.
void RecordingResultWindow::applyShape(bool composited) {
    if (composited)
        clearMask();
    else
        setMask(WindowSystem::roundedShape(m_cardInWindow, QuorScreenshotTheme::panelCornerRadius));
}

void RecordingResultWindow::present() {
    show();
    raise();
    activateWindow();
}

void RecordingResultWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode overwrites the pixels with transparency; the default mode would blend nothing
    // over them and leave old content in the margin.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
}
