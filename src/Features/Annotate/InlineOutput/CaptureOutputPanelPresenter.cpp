/*
 * Keeps at most one result panel, from present() until it closes. Presenting closes the previous
 * panel, picks a screen, works out the frame with y upward and converts it to root coordinates for
 * the window. The panel's willClose signal leads back into windowWillClose, which forgets the
 * panel and schedules its deletion. Alongside the panel lives an observer that lowers it once when
 * an overlay window closes.
 */
#include "CaptureOutputPanelPresenter.h"

#include "CaptureOutputPanel.h"
#include "CaptureOutputPanelPlacement.h"
#include "Platform/Appearance/SystemAppearance.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// QRectF::contains also accepts the far edges, which would put a point on a shared edge in two
// screens. Here, with screens spanning 0 to 1920 and 1920 to 3840, x = 1920 belongs to the second
// alone.
bool containsHalfOpen(const QRectF& frame, const QPointF& p) {
    return p.x() >= frame.x() && p.x() < frame.x() + frame.width() && p.y() >= frame.y() &&
           p.y() < frame.y() + frame.height();
}

} // namespace

CaptureOutputPanelPresenter::CaptureOutputPanelPresenter(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {}

CaptureOutputPanelPresenter::~CaptureOutputPanelPresenter() {
    removeOverlayObserver();
    // Deleting sends no close event, so windowWillClose does not run here and the observer has to
    // be removed separately.
    delete m_panel.data();
}

CaptureOutputPanelPresenter& CaptureOutputPanelPresenter::shared() {
    // The application object must exist before the first call, as it becomes the parent.
    static auto* presenter = new CaptureOutputPanelPresenter(systemDependencies(), qApp);
    return *presenter;
}

CaptureOutputPanelPresenter::Dependencies CaptureOutputPanelPresenter::systemDependencies() {
    Dependencies deps;
    deps.screenSpace = [] {
        const QScreen* primary = QGuiApplication::primaryScreen();
        return ScreenSpace(primary ? primary->geometry() : QRect());
    };
    // Holds its own copy of the function, so replacing deps.screenSpace afterwards does not change
    // the conversion used here.
    deps.screens = [space = deps.screenSpace] {
        const ScreenSpace s = space();
        QList<CaptureOutputScreen> list;
        for (const QScreen* screen : QGuiApplication::screens())
            list.append(
                {s.fromRoot(QRectF(screen->geometry())), s.fromRoot(QRectF(screen->availableGeometry()))});
        return list;
    };
    deps.mainScreen = [space = deps.screenSpace]() -> std::optional<CaptureOutputScreen> {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const ScreenSpace s = space();
        return CaptureOutputScreen{s.fromRoot(QRectF(screen->geometry())),
                                   s.fromRoot(QRectF(screen->availableGeometry()))};
    };
    deps.colorScheme = [] { return colorSchemeFromPalette(QGuiApplication::palette()); };
    return deps;
}

CaptureOutputPanel* CaptureOutputPanelPresenter::panel() const {
    return m_panel.data();
}

ColorScheme CaptureOutputPanelPresenter::colorScheme() const {
    return m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
}

std::optional<CaptureOutputScreen>
CaptureOutputPanelPresenter::screen(const QRectF& containing, const QList<CaptureOutputScreen>& screens,
                                    const std::optional<CaptureOutputScreen>& mainScreen) {
    const QPointF centre = containing.center();
    for (const CaptureOutputScreen& s : screens)
        if (containsHalfOpen(s.frame, centre))
            return s;
    std::optional<CaptureOutputScreen> best;
    // Starts below zero so that the first screen is taken even with no overlap; the main screen is
    // therefore reached only when the list is empty.
    double bestArea = -1;
    for (const CaptureOutputScreen& s : screens) {
        const QRectF overlap = s.frame.intersected(containing);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    if (best)
        return best;
    return mainScreen;
}

void CaptureOutputPanelPresenter::present(QWidget* content, QSizeF size, QRectF besideScreenRect,
                                          std::optional<CaptureOutputScreen> onScreen) {
    // Closing runs windowWillClose before this returns, so the old panel and its observer are gone
    // before the new ones are stored.
    dismiss();
    auto* panel = new CaptureOutputPanel(size);
    panel->setContent(content);
    connect(panel, &CaptureOutputPanel::willClose, this, &CaptureOutputPanelPresenter::windowWillClose);

    const std::optional<CaptureOutputScreen> target =
        onScreen ? onScreen
                 : screen(besideScreenRect, m_deps.screens ? m_deps.screens() : QList<CaptureOutputScreen>{},
                          m_deps.mainScreen ? m_deps.mainScreen() : std::nullopt);
    // With no screen at all, the captured rectangle itself serves as the bounds.
    const QRectF bounds = target ? target->visibleFrame : besideScreenRect;
    const QRectF frame = CaptureOutputPanelPlacement::frame(size, besideScreenRect, bounds);
    const ScreenSpace space = m_deps.screenSpace ? m_deps.screenSpace() : ScreenSpace();
    panel->setGeometry(space.toRoot(frame).toRect());

    m_panel = panel;
    if (!m_overlayCloseObserver)
        observeOverlayClose();
    // When windows are off, the panel still exists with its final geometry and can be read through
    // panel().
    if (m_deps.showsWindows) {
        panel->show();
        panel->raise();
        panel->activateWindow();
    }
}

void CaptureOutputPanelPresenter::dismiss() {
    if (m_panel)
        m_panel->close();
}

void CaptureOutputPanelPresenter::windowWillClose(CaptureOutputPanel* panel) {
    // A late signal from a panel that is no longer the current one must not clear its successor.
    if (panel != m_panel)
        return;
    disconnect(panel, nullptr, this, nullptr);
    // Cleared before the deletion, so panel() is already null while the old window is still going
    // away.
    m_panel = nullptr;
    removeOverlayObserver();
    panel->hide();
    // Released on the next turn, once the window system has finished closing it.
    QTimer::singleShot(0, panel, [panel] { panel->deleteLater(); });
}

void CaptureOutputPanelPresenter::observeOverlayClose() {
    QPointer<CaptureOutputPanelPresenter> self(this);
    m_overlayCloseObserver = NotificationCenter::defaultCenter().addObserver(
        windowWillCloseNotification, this, [self](const Notification& note) {
            // Other windows post the same notification; the check by class name lets through just
            // the overlay's panels and their subclasses.
            if (!self || !note.object || !note.object->inherits(inlineOverlayPanelClass))
                return;
            // Runs at once when the notification arrives on the presenter's thread and is queued
            // otherwise, so the presenter is checked again inside.
            QMetaObject::invokeMethod(self, [self] {
                if (!self)
                    return;
                if (self->m_panel)
                    self->m_panel->setLevel(CaptureOutputPanel::floatingLevel);
                // The step down happens once per panel, so there is nothing more to wait for.
                self->removeOverlayObserver();
            });
        });
}

void CaptureOutputPanelPresenter::removeOverlayObserver() {
    // Resetting the token makes a repeated call harmless.
    if (m_overlayCloseObserver) {
        NotificationCenter::defaultCenter().removeObserver(*m_overlayCloseObserver);
        m_overlayCloseObserver.reset();
    }
}
