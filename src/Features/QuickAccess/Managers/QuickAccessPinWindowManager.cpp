#include "QuickAccessPinWindowManager.h"

#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/QuickAccess/Components/QuickAccessPinDragHandleView.h"
#include "Features/QuickAccess/Components/QuickAccessPinWindow.h"
#include "Features/QuickAccess/Components/QuickAccessPinWindowView.h"
#include "Features/QuickAccess/Models/QuickAccessPinWindowSizing.h"
#include "Features/QuickAccess/Models/QuickAccessPinWindowState.h"
#include "Platform/Foundation/WhenFinished.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>
#include <QtConcurrentRun>

namespace {

// Prefers the screen under the pointer, then the primary one; the fixed rectangle keeps sizing
// workable when there is no screen at all.
QRectF defaultScreenArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1440, 900);
}

// Pixels per point the file records (a capture on a scaled monitor says its scale), 1 when it
// says none. Its header alone: the density comes before the pixels.
double density(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    return AnnotateImageLoading::densityScaleFactor(file.read(64 * 1024)).value_or(1);
}

// Runs on a worker: a full-size decode would hold the main thread for a large capture. The image
// carries its density, so it shows at the size the screen showed it.
QImage loadImage(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A file of 2000 by 1000 pixels with density 2 then measures 1000 by 500 points. A null image
    // is returned as it is, and the caller ignores it.
    if (!image.isNull())
        image.setDevicePixelRatio(density(path));
    return image;
}

// The image's size in points as shown, from its header alone; none when the file cannot be read.
std::optional<QSizeF> shownSize(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    // The reader reports the size as stored, before auto-transform, so sides are swapped by hand.
    // The bit is set for 90 and 270 degree turns alike: 4000 by 3000 pixels at density 2 become
    // 1500 by 2000 points.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return QSizeF(size) / density(path);
}

// What the pin shows until the file is decoded: the card's thumbnail, or a clear one.
QImage standIn(const QuickAccessItem& item) {
    if (!item.thumbnail.isNull())
        return item.thumbnail;
    // One transparent pixel instead of a null image, so the state has a valid image to start from.
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return clear;
}

} // namespace

// Runs a single pin from creation to close. The manager's map owns it, except during a user close,
// when it is released and deleted a little later.
class QuickAccessPinWindowManager::Controller {
public:
    Controller(QuickAccessPinWindowManager& manager, const QuickAccessItem& item)
        : m_manager(manager), m_id(item.id) {
        const QImage image = standIn(item);
        m_naturalSize = naturalSize(item, image);
        // There is no window yet, so this gives the injected area or the screen under the pointer.
        const QRectF area = screenArea();
        const auto sizes = QuickAccessPinWindowSizing::sizes(m_naturalSize, area.size());
        // The state must exist before the window and the view, since both are built on a reference
        // to it.
        state = std::make_unique<QuickAccessPinWindowState>(item.id, item.url, image, item.thumbnail,
                                                            sizes.base, sizes.max);
        window = std::make_unique<QuickAccessPinWindow>(
            *state, QuickAccessPinWindowSizing::centeredFrame(state->displaySize(), area).toRect());
        auto* view = new QuickAccessPinWindowView(
            *state, [this] { handleUserClose(); }, [this](QSizeF) { resizeForCurrentZoom(); },
            [this] { window->updateMousePassthrough(); });
        if (m_manager.m_deps.tempCaptureDirectory)
            view->dragHandle()->tempCaptureDirectory = m_manager.m_deps.tempCaptureDirectory();
        window->setContentView(view);
        window->onEscapeRequested = [this] { handleUserClose(); };
        window->onZoomStepRequested = [this](double step) { handleZoomStep(step); };
        // Integer division gives 8 ms between ticks.
        m_zoomTimer.setInterval(1000 / 120);
        QObject::connect(&m_zoomTimer, &QTimer::timeout, [this] { tickZoomAnimation(); });
        // Comes last because the decode's answer is tied to the window, which has to exist by now.
        loadFullImage(item);
    }

    void show() {
        window->show();
        window->updateMousePassthrough();
    }

    void orderFront() {
        window->show();
        window->raise();
        window->updateMousePassthrough();
    }

    void update(const QuickAccessItem& item, const std::optional<QImage>& imageOverride) {
        if (imageOverride) {
            ++m_loadGeneration; // a decode still running is older than this image
            apply(item, *imageOverride, imageOverride->deviceIndependentSize());
            return;
        }
        const QImage shown = standIn(item);
        apply(item, shown, naturalSize(item, shown));
        loadFullImage(item);
    }

    void apply(const QuickAccessItem& item, const QImage& image, QSizeF natural) {
        stopZoomAnimation();
        m_naturalSize = natural;
        const auto sizes = QuickAccessPinWindowSizing::sizes(m_naturalSize, screenArea().size());
        const QSizeF display = state->update(item.url, image, item.thumbnail, sizes.base, sizes.max);
        // Follows the state, because a target left from the old image would be out of step with
        // the zoom now in use.
        m_targetZoomFactor = state->zoomFactor();
        resize(display);
    }

    // The file decoded on a worker replaces the stand-in; a later update wins over it.
    void loadFullImage(const QuickAccessItem& item) {
        const quint64 generation = ++m_loadGeneration;
        // Owned by the window: a pin closed meanwhile takes it along, and no answer arrives.
        whenFinished(QtConcurrent::run(loadImage, item.url.toLocalFile()), window.get(),
                     [this, generation, item](const QImage& image) {
                         if (generation != m_loadGeneration || image.isNull())
                             return;
                         apply(item, image, image.deviceIndependentSize());
                     });
    }

    static QSizeF naturalSize(const QuickAccessItem& item, const QImage& shown) {
        if (const auto size = shownSize(item.url.toLocalFile()))
            return *size;
        return shown.deviceIndependentSize();
    }

    // Steps add up on the target, not on the zoom currently shown: from 1.0, two quick steps of
    // 0.1 aim for 1.2 even if the window has barely grown, provided the limits allow it.
    void handleZoomStep(double step) {
        if (!m_zoomTimer.isActive()) {
            m_targetZoomFactor = state->zoomFactor();
            // Fixed for the whole animation, so rounding to whole pixels on each tick cannot make
            // the window drift.
            m_zoomCenter = QRectF(window->geometry()).center();
        }
        // Done before clamping, so that the limits read below belong to the screen the window is
        // on now.
        syncSizingForCurrentScreen();
        m_targetZoomFactor = std::min(std::max(m_targetZoomFactor + step, state->minimumZoomFactor()),
                                      state->maximumZoomFactor());
        if (!m_zoomTimer.isActive())
            m_zoomTimer.start();
    }

    // Each tick covers a fifth of the remaining gap, so the motion slows towards the end: from 1.0
    // to 1.1 it goes 1.02, then 1.036. Such a curve does not reach its target by itself, hence the
    // snap below 0.001.
    void tickZoomAnimation() {
        const double current = state->zoomFactor();
        if (std::abs(m_targetZoomFactor - current) < 0.001) {
            state->setZoomFactor(m_targetZoomFactor);
            stopZoomAnimation();
        } else {
            state->setZoomFactor(current + (m_targetZoomFactor - current) * 0.2);
        }
        resize(state->displaySize());
    }

    void stopZoomAnimation() {
        m_zoomTimer.stop();
        m_zoomCenter.reset();
    }

    // The view calls this on a size change. The size it passes is ignored and read from the state
    // again, after the limits have been brought up to date.
    void resizeForCurrentZoom() {
        stopZoomAnimation();
        m_targetZoomFactor = state->zoomFactor();
        syncSizingForCurrentScreen();
        resize(state->displaySize());
    }

    // Tells nobody; notifying is left to handleUserClose().
    void close() {
        stopZoomAnimation();
        window->close();
    }

    bool isAnimating() const { return m_zoomTimer.isActive(); }
    std::function<void(const QUuid&)> onUserClose;
    // Declared before the window so that it is destroyed after it, as the window holds a reference
    // to it.
    std::unique_ptr<QuickAccessPinWindowState> state;
    std::unique_ptr<QuickAccessPinWindow> window;

private:
    // The screen the window is on, or the one under the pointer before it is shown.
    QRectF screenArea() const {
        if (m_manager.m_deps.activeScreenArea)
            return m_manager.m_deps.activeScreenArea();
        // The screen under the window's middle: the one Qt last assigned the window may lag behind
        // a move onto another monitor, or be gone with its monitor.
        if (window && window->isVisible())
            if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center()))
                return screen->availableGeometry();
        return defaultScreenArea();
    }

    void syncSizingForCurrentScreen() {
        const auto sizes = QuickAccessPinWindowSizing::sizes(m_naturalSize, screenArea().size());
        state->updateSizing(sizes.base, sizes.max);
    }

    void resize(QSizeF size) {
        // During a zoom the remembered centre counts, otherwise the window's own. A size of 400 by
        // 300 around (500, 400) puts the top left corner at (300, 250) before constrainedFrame()
        // has its say.
        const QPointF centre = m_zoomCenter.value_or(QRectF(window->geometry()).center());
        const QRectF frame = QuickAccessPinWindowSizing::constrainedFrame(
            QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), screenArea());
        window->setGeometry(frame.toRect());
        window->updateMousePassthrough();
    }

    // Reached from the view's close action and from Escape. The id is copied first because it is
    // still needed while the callback takes this controller out of the map.
    void handleUserClose() {
        const QUuid id = m_id;
        if (m_manager.m_deps.setWindowClosed)
            m_manager.m_deps.setWindowClosed(id);
        close();
        // The callback removes this controller; nothing of it may be touched afterwards.
        if (auto callback = onUserClose)
            callback(id);
    }

    QuickAccessPinWindowManager& m_manager;
    QUuid m_id;
    double m_targetZoomFactor = 1;
    QTimer m_zoomTimer;
    // Set while a zoom animation runs and empty otherwise.
    std::optional<QPointF> m_zoomCenter;
    QSizeF m_naturalSize; // of the full image, whatever is shown yet
    // Raised by each new load and by each image given directly; a decode whose number no longer
    // matches is out of date.
    quint64 m_loadGeneration = 0;
};

QuickAccessPinWindowManager::QuickAccessPinWindowManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

QuickAccessPinWindowManager::~QuickAccessPinWindowManager() {
    closeAll();
}

// Returns false for a video, which gets no pin. If the item is already pinned, its window is
// refreshed and raised, and the callback from the first call stays in force; the new one is not
// stored.
bool QuickAccessPinWindowManager::show(const QuickAccessItem& item,
                                       const std::function<void(const QUuid&)>& onUserClose) {
    if (item.isVideo())
        return false;
    if (const auto it = m_controllers.find(item.id); it != m_controllers.end()) {
        it->second->update(item, std::nullopt);
        it->second->orderFront();
        return true;
    }
    auto controller = std::make_unique<Controller>(*this, item);
    QPointer<QuickAccessPinWindowManager> self(this);
    // Holds the manager weakly, so the callback does nothing once the manager is gone.
    controller->onUserClose = [self, onUserClose](const QUuid& id) {
        if (!self)
            return;
        // Removed later: the controller is still on the stack of its own close.
        if (auto it = self->m_controllers.find(id); it != self->m_controllers.end()) {
            // Released before the erase, which would otherwise delete the controller on the spot.
            // The id is free at once, so the same item can be pinned again before the old
            // controller is deleted.
            Controller* gone = it->second.release();
            self->m_controllers.erase(it);
            QTimer::singleShot(0, [gone] { delete gone; });
        }
        if (onUserClose)
            onUserClose(id);
    };
    Controller* shown = controller.get();
    // Stored before it is shown, so lookups by id already find it. Moving the unique_ptr does not
    // move the controller, and the raw pointer stays valid.
    m_controllers.emplace(item.id, std::move(controller));
    shown->show();
    return true;
}

// An item without a pin is ignored, so callers need not check first.
void QuickAccessPinWindowManager::update(const QuickAccessItem& item,
                                         const std::optional<QImage>& imageOverride) {
    if (const auto it = m_controllers.find(item.id); it != m_controllers.end())
        it->second->update(item, imageOverride);
}

// The controller leaves the map before its window closes and is deleted on return, not later. It
// must therefore not be called from inside one of that pin's own handlers.
void QuickAccessPinWindowManager::close(const QUuid& id) {
    const auto it = m_controllers.find(id);
    if (it == m_controllers.end())
        return;
    std::unique_ptr<Controller> controller = std::move(it->second);
    m_controllers.erase(it);
    controller->close();
}

void QuickAccessPinWindowManager::closeAll() {
    // Works on a local copy of the map, so anything that looks up a pin during closing finds none.
    // A second call, such as the destructor's after quitting, has nothing left to do.
    auto controllers = std::move(m_controllers);
    m_controllers.clear();
    for (auto& [id, controller] : controllers)
        controller->close();
}

// Reaches the pins open at this moment; one opened before the matching resume is not suspended by
// it.
void QuickAccessPinWindowManager::suspendAllMouseMonitors() {
    for (auto& [id, controller] : m_controllers)
        controller->window->suspendMouseMonitors();
}

void QuickAccessPinWindowManager::resumeAllMouseMonitors() {
    for (auto& [id, controller] : m_controllers)
        controller->window->resumeMouseMonitors();
}

// The pointer is borrowed and valid until the pin is closed; it is null when the item has no pin.
QuickAccessPinWindow* QuickAccessPinWindowManager::window(const QUuid& id) const {
    const auto it = m_controllers.find(id);
    return it == m_controllers.end() ? nullptr : it->second->window.get();
}

QuickAccessPinWindowState* QuickAccessPinWindowManager::state(const QUuid& id) const {
    const auto it = m_controllers.find(id);
    return it == m_controllers.end() ? nullptr : it->second->state.get();
}

bool QuickAccessPinWindowManager::isZoomAnimating(const QUuid& id) const {
    const auto it = m_controllers.find(id);
    return it != m_controllers.end() && it->second->isAnimating();
}

// Takes the same path as a zoom step from the window itself, including limits and animation.
void QuickAccessPinWindowManager::zoomStep(const QUuid& id, double step) {
    if (const auto it = m_controllers.find(id); it != m_controllers.end())
        it->second->handleZoomStep(step);
}
