/*
 * Sets up a window with title, close and minimise controls that is dragged by its top band, and
 * passes closes and screen changes on to callbacks set by its owner.
 */
#include "ZelkOnboardingPanel.h"

#include "Platform/WindowSystem/DragToMove.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

ZelkOnboardingPanel::ZelkOnboardingPanel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint) {
    setWindowTitle(QStringLiteral("Zelk Rovozizoro"));
    // Closing only hides the window, so the owner keeps the object and can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    DragToMove::install(this, [](const QPointF& p) { return p.y() < dragBandHeight; });
}

void ZelkOnboardingPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Checked after the base handler, so a refused close is not reported.
    if (event->isAccepted() && onClose)
        onClose();
}

void ZelkOnboardingPanel::showEvent(QShowEvent* event) {
    // The native window exists by now, which the connection below needs. onScreenChanged must be
    // set before a show for that show to connect it.
    QWidget::showEvent(event);
    // Once: every show would otherwise add one more connection (a lambda cannot be unique).
    if (!m_watchesScreen && windowHandle() && onScreenChanged) {
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { onScreenChanged(); });
        m_watchesScreen = true;
    }
}
