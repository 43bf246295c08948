#include "SplashWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

SplashWindow::SplashWindow(ColorScheme scheme, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowTitle(QStringLiteral("Zelk Rovozizoro Onboarding"));
    QPalette p = palette();
    p.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(28, 28, 30) : QColor(242, 242, 247));
    setPalette(p);
    setAutoFillBackground(true);
    setMinimumSize(700, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        const QSize size = windowSize(visible.size()).toSize();
        resize(size);
        move(visible.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

QSizeF SplashWindow::windowSize(const QSizeF& visible) {
    return {std::min(visible.width() * 0.85, 1200.0), std::min(visible.height() * 0.85, 800.0)};
}

void SplashWindow::attachContent(QWidget* content) {
    content->setParent(this);
    layout()->addWidget(content);
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    if (onClose)
        onClose();
    QWidget::closeEvent(event);
}
