/*
 * Opens pinned screenshots and owns each one through a hash entry keyed by its controller's
 * address. pin() builds a controller, registers it and then shows it; the controller's onClose
 * later queues the removal of that entry. setSharedServices() has to run before the first shared()
 * call, because the single manager copies the services once, when it is built.
 */
#include "ScreenshotPinManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/AppToastManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
ScreenshotPinServices& sharedServices() {
    static ScreenshotPinServices services;
    return services;
}
} // namespace

ScreenshotPinManager::ScreenshotPinManager(ScreenshotPinServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();
    if (!m_services.showToast)
        m_services.showToast = [](const QString& message, bool isError) {
            AppToastManager::shared().show(message, isError ? AppToastStyle::error : AppToastStyle::success,
                                           AppToastPosition::bottomCenter, isError ? 2.5 : 1.6,
                                           isError ? AppToastVariant::regular : AppToastVariant::compact,
                                           AppToastIconMode::symbol);
        };
}

ScreenshotPinManager::~ScreenshotPinManager() = default;

void ScreenshotPinManager::setSharedServices(ScreenshotPinServices services) {
    sharedServices() = std::move(services);
}

ScreenshotPinManager& ScreenshotPinManager::shared() {
    // Needs the application object to exist by the first call: as a child of qApp, the manager is
    // deleted along with it.
    static auto* manager = new ScreenshotPinManager(sharedServices(), qApp);
    return *manager;
}

ScreenshotPinController* ScreenshotPinManager::pin(const QImage& image, double scaleFactor,
                                                   const QRectF& frame) {
    auto controller = std::make_shared<ScreenshotPinController>(image, scaleFactor, frame, m_services);
    ScreenshotPinController* key = controller.get();
    QPointer<ScreenshotPinManager> self(this);
    // Captures the raw key, not the shared pointer: a controller holding a shared pointer to
    // itself in its own callback would never be freed. The QPointer covers a manager destroyed
    // before the queued turn runs.
    controller->onClose = [self, key] {
        // Dropped on the next turn, once the window has finished closing.
        QTimer::singleShot(0, qApp, [self, key] {
            if (self)
                self->m_controllers.remove(key);
        });
    };
    m_controllers.insert(key, controller);
    controller->show();
    return key;
}
