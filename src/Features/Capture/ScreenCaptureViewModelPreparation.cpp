// What every capture road settles first: the format, the cursor, the save folder, the display
// and our own windows out of the picture.

#include "ScreenCaptureViewModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotImageFormat.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QApplication>
#include <QCoroFuture>
#include <QScreen>
#include <QWidget>
#include <QtConcurrentRun>

ImageFormat ScreenCaptureViewModel::resolvedFormat() const {
    return screenshotImageFormat(*m_deps.defaults);
}

bool ScreenCaptureViewModel::showsCursorInScreenshots() const {
    return CaptureSettings::showCursor.readExactly(*m_deps.defaults);
}

bool ScreenCaptureViewModel::freezesAreaCapture() const {
    return CaptureSettings::freezeArea.readExactly(*m_deps.defaults);
}

bool ScreenCaptureViewModel::includesOwnAppInScreenshots() const {
    return CaptureSettings::includeOwnApp.read(*m_deps.defaults);
}

bool ScreenCaptureViewModel::includesOwnAppInRecordings() const {
    return RecordingSettings::includeOwnApp.read(*m_deps.defaults);
}

// Our windows are hidden for the toolbar flow only if both settings leave them out. With
// screenshots excluding and recordings including our application, they stay.
bool ScreenCaptureViewModel::shouldHideOwnWindowsForRecordingToolbarFlow() const {
    return !includesOwnAppInScreenshots() && !includesOwnAppInRecordings();
}

bool ScreenCaptureViewModel::excludesDesktopIcons() const {
    return CaptureSettings::hideDesktopIcons.read(*m_deps.defaults);
}

bool ScreenCaptureViewModel::excludesDesktopWidgets() const {
    return CaptureSettings::hideDesktopWidgets.read(*m_deps.defaults);
}

// Hides our ordinary, mapped windows and returns the session that restores them. The result is
// never null, even when nothing is to be hidden, so callers use it without a test. That early
// return leaves the latest recorded session as it was.
std::shared_ptr<ScreenCaptureViewModel::HiddenWindowSession>
ScreenCaptureViewModel::hideVisibleNormalWindowsIfNeeded(bool shouldHide, bool still) {
    if (!shouldHide)
        return std::make_shared<HiddenWindowSession>(WindowHiding::Hold(), 0, nullptr, false);
    QList<QWidget*> shown;
    for (QWidget* w : m_deps.applicationWindows())
        if (w && WindowSystem::isOrdinaryWindow(w))
            shown.append(w);
    // A window just shown (a run's restore a moment ago) may still wait for the window manager:
    // hidden then, it could come back unmapped.
    const QList<QWidget*> kept = WindowSystem::mappedWindows(shown);
    if (kept.size() < shown.size())
        logDebug(DiagnosticLogCategory::ui,
                 QStringLiteral("Zelk Rovozizoro windows left as they are for capture"),
                 LogContext{{QStringLiteral("count"), QString::number(shown.size() - kept.size())}});
    QWidget* active = QApplication::activeWindow();
    // The active window counts as the key window only if it is among those hidden now. Any active
    // window of ours, even one left alone, is reason enough to ask for reactivation.
    QWidget* key = kept.contains(active) ? active : nullptr;
    bool reactivate = active != nullptr;
    QList<QWidget*> held = kept;
    // Runs overlap (a capture still saving when the next one starts): the windows the earlier run
    // hid stay hidden until the later run is done with the screen too.
    if (const auto earlier = m_latestHiddenSession.lock(); earlier && !earlier->didRestore()) {
        // The new hold takes over the earlier windows without duplicates. If the earlier run hid A
        // and B and this one finds B and C, the list becomes B, C, A.
        for (QWidget* w : earlier->hiddenWindows())
            if (!held.contains(w))
                held.append(w);
        // The earlier run may have hidden the key window, which then can't be active now; its own
        // record fills the gap.
        if (!key)
            key = earlier->keyWindow();
        reactivate = reactivate || earlier->shouldReactivateApp();
    }
    WindowHiding::Hold hold(still ? WindowHiding::Reason::still : WindowHiding::Reason::capture);
    hold.hide(held);
    // The count covers the newly found windows only: with two new ones and three carried over, the
    // hold has five and the count is two. The hold is moved into the session, which owns it from
    // here on.
    auto session = std::make_shared<HiddenWindowSession>(std::move(hold), kept.size(), key, reactivate);
    // This is a weak reference, read through lock above, so it does not keep a finished run's
    // session alive.
    m_latestHiddenSession = session;
    if (!kept.isEmpty())
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Zelk Rovozizoro windows hidden for capture"),
                 LogContext{{QStringLiteral("count"), QString::number(kept.size())}});
    return session;
}

// A failed wait is logged and the capture still goes ahead. The coroutine never suspends, so the
// wait is over by the time the caller has the task.
QCoro::Task<void> ScreenCaptureViewModel::settleAfterHiding(std::shared_ptr<HiddenWindowSession> session) {
    // X11 cannot leave a window out of a grab: the screen must show what lay beneath ours, drawn
    // again by the clients below or by a compositor.
    if (!session->waitUntilUncovered())
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Capture goes on before the screen was seen without the hidden windows"),
                   LogContext{{QStringLiteral("windows"), QString::number(session->hiddenWindows().size())}});
    co_return;
}

// Gives image pixels per unit of the rectangle: 1600 pixels over a width of 800 make 2. An empty
// width falls back to the height, then to the primary screen's ratio, and to 2 without a screen,
// so there is no division by zero.
double ScreenCaptureViewModel::captureScaleFactor(const QImage& image, const QRectF& rect) {
    if (rect.width() > 0)
        return image.width() / rect.width();
    if (rect.height() > 0)
        return image.height() / rect.height();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

// A missing folder is reported here through failCapture, so callers only have to return. A chosen
// one is also stored as the save directory.
std::optional<QUrl> ScreenCaptureViewModel::askForExportDirectory() {
    auto folder = m_deps.ensureExportDirectory(L10n::Recording::chooseSaveLocationMessage());
    if (!folder) {
        failCapture(CaptureError::saveFailed(L10n::ScreenCapture::saveLocationPermissionRequired()));
        return std::nullopt;
    }
    setSaveDirectory(*folder);
    return folder;
}

// The lookup runs on a pool thread to keep the calling thread free. The lambda takes the backend
// pointer and not this, so the backend must outlive the lookup.
QCoro::Task<CaptureContext> ScreenCaptureViewModel::frontmostContext() const {
    ScreenCaptureBackend* backend = &m_deps.captureManager->backend();
    QFuture<CaptureContext> naming =
        QtConcurrent::run([backend] { return CaptureContext::fromFrontmostApp(*backend); });
    const CaptureContext context = co_await naming;
    co_return context;
}

// Picks the display under the pointer, then the primary one, then the first listed. With two
// displays 1920 wide side by side, a pointer at x 2000 selects the right one. Where frames
// overlap, the first in the list wins. The manager is asked only when the list is empty.
quint32 ScreenCaptureViewModel::activeDisplayID() const {
    const std::vector<CaptureDisplay> displays = m_deps.captureManager->backend().displays();
    const QPoint pointer = m_deps.pointerLocation();
    for (const CaptureDisplay& d : displays)
        if (d.frame.contains(pointer))
            return d.displayID;
    for (const CaptureDisplay& d : displays)
        if (d.isPrimary)
            return d.displayID;
    return displays.empty() ? m_deps.captureManager->mainDisplayID() : displays.front().displayID;
}
