#include "QuickAccessPanel.h"

#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

QuickAccessPanel::QuickAccessPanel(const QRect& frame, std::unique_ptr<QWidget> content) {
    // First: the alpha visual is given only to a window asked before its native window is made.
    WindowSystem::makeTranslucent(this, [this](bool composited) {
        m_opaque = !composited;
        if (m_isBuilt)
            applyCompositing();
    });
    // The stack never takes the keyboard from the application the user works in.
    WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::refuses);
    // Named for window lists and the tools that look windows up by name.
    setWindowTitle(QStringLiteral("Quick access"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(40, 40, 42));
    setPalette(palette);
    setGeometry(frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = content.release();
    if (m_content)
        layout->addWidget(m_content);
    m_isBuilt = true;
    applyCompositing();
}

void QuickAccessPanel::applyCompositing() {
    if (!m_opaque)
        clearMask();
    applyInputRegion();
    update();
}

double QuickAccessPanel::interactiveContentHeight(int itemCount, double scale, double panelHeight) {
    if (itemCount < 1)
        return 0;
    const double height = itemCount * std::max(scale, 0.1) * QuickAccessLayout::cardHeight +
                          (itemCount - 1) * QuickAccessLayout::cardSpacing +
                          2 * QuickAccessLayout::containerPadding;
    return std::min(height, panelHeight);
}

QRect QuickAccessPanel::interactiveRect() const {
    if (m_visibleItemCount < 1)
        return {};
    const int h = int(std::ceil(interactiveContentHeight(m_visibleItemCount, m_overlayScale, height())));
    return QRect(0, height() - h, width(), h);
}

bool QuickAccessPanel::containsInteractivePoint(const QPointF& point) const {
    if (m_visibleItemCount < 1)
        return false;
    return QRectF(interactiveRect().translated(geometry().topLeft())).contains(point);
}

void QuickAccessPanel::updatePassthroughRegion(int itemCount, double scale) {
    m_visibleItemCount = std::max(itemCount, 0);
    m_overlayScale = std::max(scale, 0.1);
    applyInputRegion();
}

void QuickAccessPanel::applyInputRegion() {
    const QRect strip = interactiveRect();
    WindowSystem::setInputRegion(this, strip.isEmpty() ? QList<QRect>{} : QList<QRect>{strip});
    // Without a compositor the panel cannot be see-through: only the strip of cards is drawn.
    if (m_opaque)
        setMask(strip.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(strip));
}

// Without a compositor nothing shows through: the cards paint opaque chrome on a dark panel. Painted
// here, since a translucent window fills no background of its own, its automatic fill included
// (Qt gives it Qt::WA_NoSystemBackground): the strip around the card showed black.
void QuickAccessPanel::paintEvent(QPaintEvent* event) {
    if (!m_opaque)
        return;
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
}

void QuickAccessPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyInputRegion();
}

// The X server routes the pointer by the input shape, so there are no monitors to take away; an
// area selection draws above the panel and takes the pointer itself. The flag is kept so that a
// resume after a suspend stays paired.
void QuickAccessPanel::suspendMouseMonitors() {
    m_isMonitorsSuspended = true;
}

void QuickAccessPanel::resumeMouseMonitors() {
    if (!m_isMonitorsSuspended)
        return;
    m_isMonitorsSuspended = false;
    applyInputRegion();
}

void QuickAccessPanel::reinstallMouseMonitors() {
    if (!m_isMonitorsSuspended)
        applyInputRegion();
}
