#include "FeatureIntroWindowController.h"

#include "FeatureIntroView.h"

#include "Platform/WindowSystem/WindowSystem.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class FeatureIntroWindow : public QWidget {
public:
    explicit FeatureIntroWindow(FeatureIntroWindowController* controller)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_controller(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (m_controller)
            Q_EMIT m_controller->windowWillClose();
        QWidget::closeEvent(event);
    }

private:
    QPointer<FeatureIntroWindowController> m_controller;
};

} // namespace

FeatureIntroWindowController::FeatureIntroWindowController(std::vector<FeatureIntroScreen> screens,
                                                           ColorScheme scheme, QObject* parent)
    : QObject(parent) {
    auto* window = new FeatureIntroWindow(this);
    m_window = window;
    window->setObjectName(QStringLiteral("featureIntroWindow"));
    window->setWindowTitle(QStringLiteral("What's New"));
    if (WindowSystem::hasCompositingManager())
        window->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<FeatureIntroWindowController> self(this);
    m_view = new FeatureIntroView(
        std::move(screens),
        [self] {
            if (self)
                self->close();
        },
        scheme, window);
    layout->addWidget(m_view);
    window->setFixedSize(FeatureIntroView::cardWidth, FeatureIntroView::cardHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() -
                     QPoint(FeatureIntroView::cardWidth / 2, FeatureIntroView::cardHeight / 2));
    }
}

FeatureIntroWindowController::~FeatureIntroWindowController() {
    if (m_window)
        m_window->deleteLater();
}

void FeatureIntroWindowController::show() {
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    WindowSystem::requestActivation(m_window);
}

void FeatureIntroWindowController::close() {
    if (m_window)
        m_window->close();
}
