/*
 * Turns the backend's window list into candidates the user can pick, looks windows up again by id,
 * and cuts open menus out of display images. Data runs from the backend's windows through rawList
 * into RawWindowInfo entries, whose top-left coordinates appKitGlobalRect flips; snapshot then
 * filters them, and targetKind gives the final verdict. prepareSnapshot and resolveWindow are
 * coroutines that await the content, while the immediate calls read the list synchronously. List
 * order is kept throughout, because hitTest takes the first match. The service itself holds no
 * state; the manager passed in supplies screens, backend and content.
 */
#include "WindowSelectionQueryService.h"

#include "Platform/Geometry/CGRectMath.h"
#include "ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "WindowCaptureSelectionPolicy.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace {

// The first display counts as the primary one; without displays the rectangle is empty and its
// height 0.
QRect primaryInRoot(ScreenCaptureBackend& backend) {
    const auto displays = backend.displays();
    return displays.empty() ? QRect() : displays.front().frame;
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::vector<WindowSelectionQueryService::RawWindowInfo> rawList(const ShareableContent& content,
                                                                bool includeOffscreen) {
    std::vector<WindowSelectionQueryService::RawWindowInfo> out;
    // Window frames are shifted so that the first display's top-left becomes (0, 0). With that
    // display at x 1920, a window at x 2000 gets x 80.
    const QPoint origin = content.displays.empty() ? QPoint() : content.displays.front().frame.topLeft();
    for (const CaptureWindow& w : content.windows) {
        if (!includeOffscreen && !w.isOnScreen)
            continue;
        WindowSelectionQueryService::RawWindowInfo info;
        info.windowID = w.windowID;
        info.layer = w.layer;
        // An empty frame leaves quartzBounds unset, and the consumers below drop such an entry.
        // alpha is not filled in here and keeps its default of 1.
        if (!w.frame.isEmpty())
            info.quartzBounds = QRectF(w.frame.translated(-origin));
        info.ownerPID = w.pid;
        info.ownerName = nonEmpty(w.wmClassName);
        info.title = nonEmpty(w.title);
        info.type = w.type;
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<WindowSelectionQueryService::RawWindowInfo> rawList(ScreenCaptureBackend& backend,
                                                                bool includeOffscreen) {
    auto content = backend.shareableContent(false);
    // A failed read looks the same as an empty list and is not logged, so callers of this overload
    // cannot tell the two apart.
    if (!content)
        return {};
    return rawList(*content, includeOffscreen);
}

void logFailure(const QString& message, const PlatformCaptureError& error) {
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::capture,
        DiagnosticError{QStringLiteral("ScreenCapture"), 0, error.description}, message);
}

} // namespace

bool WindowSelectionCandidate::contains(const QPointF& point) const {
    return CGRectMath::containsPoint(target.frame, point);
}

std::optional<WindowSelectionCandidate> WindowSelectionSnapshot::hitTest(const QPointF& point) const {
    // The candidates run front to back, so the first one under the point is the one the user sees
    // there.
    for (const WindowSelectionCandidate& c : orderedCandidates)
        if (c.contains(point))
            return c;
    return std::nullopt;
}

WindowSelectionSnapshot
WindowSelectionSnapshot::merging(const std::optional<WindowSelectionSnapshot>& other) const {
    if (!other)
        return *this;
    WindowSelectionSnapshot merged = *this;
    // Seeded with this snapshot's ids, so on a shared id this snapshot's candidate stays and the
    // other's is dropped. The additions go to the end and are therefore hit last.
    QSet<quint32> seen;
    for (const auto& c : orderedCandidates)
        seen.insert(c.target.windowID);
    for (const auto& c : other->orderedCandidates)
        if (!seen.contains(c.target.windowID)) {
            seen.insert(c.target.windowID);
            merged.orderedCandidates.push_back(c);
        }
    return merged;
}

std::vector<WindowSelectionQueryService::RawWindowInfo>
WindowSelectionQueryService::rawWindowInfoList(ScreenCaptureManager& manager, bool includeOffscreen) {
    return rawList(manager.backend(), includeOffscreen);
}

QRectF WindowSelectionQueryService::appKitGlobalRect(ScreenCaptureManager& manager,
                                                     const QRectF& quartzRect) {
    const QRect primary = primaryInRoot(manager.backend());
    const double height = primary.height();
    // Mirrors y at the primary display's height, and the old bottom edge becomes the new origin:
    // with height 1080, a rectangle at y 100 with height 200 moves to 1080 - 300 = 780. Windows
    // below the primary display get a negative y.
    return QRectF(quartzRect.x(), height - (quartzRect.y() + quartzRect.height()), quartzRect.width(),
                  quartzRect.height());
}

std::optional<quint32> WindowSelectionQueryService::displayID(ScreenCaptureManager& manager,
                                                              const QRectF& rect) {
    const auto screens = manager.screens();
    // The screen holding the centre wins, even where another screen comes later in the list and
    // also holds it.
    const QPointF centre = rect.center();
    for (const CaptureScreen& s : screens)
        if (CGRectMath::containsPoint(s.frame, centre))
            return s.displayID;
    // The centre may lie off every screen, for instance when a window is dragged mostly out of
    // view. Then the largest overlap decides; on a tie the earlier screen stays, and without any
    // overlap the result is empty.
    std::optional<quint32> best;
    double bestArea = 0;
    for (const CaptureScreen& s : screens) {
        const double area = CGRectMath::area(CGRectMath::intersection(s.frame, rect));
        if (area > bestArea) {
            bestArea = area;
            best = s.displayID;
        }
    }
    return best;
}

WindowSelectionSnapshot
WindowSelectionQueryService::snapshot(ScreenCaptureManager& manager, const std::vector<RawWindowInfo>& raw,
                                      const QHash<quint32, CaptureWindow>& shareableWindowsByID,
                                      bool excludeOwnApplication, bool includesMenuBarPopovers) {
    WindowSelectionSnapshot result;
    const qint32 ownPID = manager.backend().ownProcessID();
    const auto screens = manager.screens();
    QSet<quint32> seen;
    for (const RawWindowInfo& entry : raw) {
        // An id is marked as seen before the other tests, so when its first entry is rejected, a
        // later entry with the same id is not considered either.
        if (seen.contains(entry.windowID))
            continue;
        seen.insert(entry.windowID);
        const auto shareable = shareableWindowsByID.constFind(entry.windowID);
        const bool hasShareable = shareable != shareableWindowsByID.constEnd();
        // The list entry's own layer comes first, then that of the shareable window; with neither,
        // the window counts as a normal one.
        const int layer = entry.layer ? *entry.layer : (hasShareable ? shareable->layer : 0);
        if (!entry.quartzBounds)
            continue;
        const QRectF frame = CGRectMath::integral(appKitGlobalRect(manager, *entry.quartzBounds));
        // Checked here as well because targetKind accepts layer 0 without looking at size. Both
        // sides must exceed 32 points: 33 by 33 passes, 32 by 500 does not.
        if (!(frame.width() > WindowCaptureSelectionPolicy::minimumCandidateDimension &&
              frame.height() > WindowCaptureSelectionPolicy::minimumCandidateDimension))
            continue;
        const auto display = displayID(manager, frame);
        // A window that lies on no display has no image to come from, and a fully transparent one
        // cannot be seen.
        if (!display || !(entry.alpha > 0))
            continue;
        // The process id is what identifies our own windows. With no id from either source, the
        // window is treated as foreign and stays in the list.
        const std::optional<qint32> pid =
            entry.ownerPID ? entry.ownerPID : (hasShareable ? shareable->pid : std::nullopt);
        // The window's class name serves as the identifier. The shareable window's value is
        // preferred and the list entry's is the substitute when it is empty or absent.
        std::optional<QString> bundleIdentifier =
            hasShareable ? nonEmpty(shareable->wmClassName) : std::nullopt;
        if (!bundleIdentifier)
            bundleIdentifier = entry.ownerName;
        const bool isOwn = pid && *pid == ownPID;
        if (excludeOwnApplication && isOwn)
            continue;
        std::optional<QString> title = hasShareable ? nonEmpty(shareable->title) : std::nullopt;
        if (!title)
            title = entry.title && !entry.title->isEmpty() ? entry.title : std::nullopt;
        const QString ownerName = bundleIdentifier.value_or(QString());
        // Stays empty if no screen has that id, and then targetKind can only accept a window of
        // layer 0.
        std::optional<QRectF> visibleFrame;
        for (const CaptureScreen& s : screens)
            if (s.displayID == *display)
                visibleFrame = s.visibleFrame;
        const auto kind =
            WindowCaptureSelectionPolicy::targetKind(layer, frame, visibleFrame, entry.alpha, isOwn,
                                                     WindowCaptureSelectionPolicy::isSystemOwned(entry.type));
        // Popovers are filtered by kind and not by layer, so targetKind remains the only place
        // that defines them.
        if (!kind || (!includesMenuBarPopovers && *kind == WindowCaptureTargetKind::menuBarPopover))
            continue;
        WindowSelectionCandidate candidate;
        candidate.target = WindowCaptureTarget{entry.windowID,   frame,          *display, title,
                                               bundleIdentifier, entry.ownerPID, *kind};
        candidate.ownerName = ownerName;
        candidate.windowLayer = layer;
        result.orderedCandidates.push_back(std::move(candidate));
    }
    return result;
}

// The manager is held by reference across the suspension and must outlive the task. An empty
// optional means the content could not be loaded, whereas a snapshot without candidates means
// nothing was pickable.
QCoro::Task<std::optional<WindowSelectionSnapshot>>
WindowSelectionQueryService::prepareSnapshot(ScreenCaptureManager& manager, bool excludeOwnApplication) {
    // One window list per snapshot, taken now and never a prefetched one: that may be the cache of
    // an earlier capture, from before the window appeared or moved. The fresh list refreshes the
    // cache for the capture that follows.
    auto source = manager.prefetchShareableContent(false, true);
    auto load = manager.loadShareableContent(source, false);
    auto content = co_await load;
    if (!content) {
        logFailure(QStringLiteral("Failed to prepare application mode window candidates"), content.error());
        co_return std::nullopt;
    }
    // Built from the same content as the raw list below, so both describe the same moment. The
    // first on-screen window with an id is kept, matching the order in which snapshot drops
    // duplicates.
    QHash<quint32, CaptureWindow> byID;
    for (const CaptureWindow& w : content->windows)
        if (w.isOnScreen && !byID.contains(w.windowID))
            byID.insert(w.windowID, w);
    co_return snapshot(manager, rawList(*content, false), byID, excludeOwnApplication, false);
}

WindowSelectionSnapshot WindowSelectionQueryService::immediateSnapshot(ScreenCaptureManager& manager,
                                                                       bool excludeOwnApplication) {
    // With no shareable windows given, layer, owner and title come from the list entries alone. An
    // unreadable window list yields an empty snapshot.
    return snapshot(manager, rawWindowInfoList(manager, false), {}, excludeOwnApplication, true);
}

// Looks in the given content first and asks the backend again only if the window is not there. A
// failed first load ends the search with no second try. The manager and its backend must stay
// alive until the task is done.
QCoro::Task<std::optional<CaptureWindow>>
WindowSelectionQueryService::resolveWindow(ScreenCaptureManager& manager, quint32 windowID,
                                           std::shared_ptr<ShareableContentLoad> prefetchedContentTask) {
    // Off-screen windows do not match, so a window that is now hidden is reported as not found.
    auto find = [windowID](const ShareableContent& content) -> std::optional<CaptureWindow> {
        for (const CaptureWindow& w : content.windows)
            if (w.windowID == windowID && w.isOnScreen)
                return w;
        return std::nullopt;
    };
    const QString failure = QStringLiteral("Failed to resolve shareable window ") + QString::number(windowID);
    auto load = manager.loadShareableContent(prefetchedContentTask, false);
    auto content = co_await load;
    if (!content) {
        logFailure(failure, content.error());
        co_return std::nullopt;
    }
    if (auto window = find(*content))
        co_return window;
    // The window may have appeared since the content was loaded.
    ScreenCaptureBackend* backend = &manager.backend();
    // The list is read on a thread-pool thread, so the awaiting thread is not blocked. The lambda
    // holds a bare pointer and does not keep the backend alive.
    QFuture<std::expected<ShareableContent, PlatformCaptureError>> reload =
        QtConcurrent::run([backend] { return backend->shareableContent(false); });
    auto fresh = co_await reload;
    if (!fresh) {
        logFailure(failure, fresh.error());
        co_return std::nullopt;
    }
    // Still missing means closed or no longer on screen; that is an ordinary result and is not
    // logged.
    co_return find(*fresh);
}

// Checks earlier targets against a list read now and returns the ids still showing. An unreadable
// list gives an empty set, as if all the windows were gone.
QSet<quint32> WindowSelectionQueryService::visibleWindowIDs(ScreenCaptureManager& manager,
                                                            const std::vector<WindowCaptureTarget>& targets) {
    QHash<quint32, RawWindowInfo> byID;
    for (RawWindowInfo& entry : rawWindowInfoList(manager, false))
        if (!byID.contains(entry.windowID))
            byID.emplace(entry.windowID, std::move(entry));
    QSet<quint32> visible;
    for (const WindowCaptureTarget& target : targets) {
        const auto entry = byID.constFind(target.windowID);
        if (entry == byID.constEnd() || !(entry->alpha > 0) || !entry->quartzBounds ||
            CGRectMath::isEmpty(*entry->quartzBounds))
            continue;
        // Window ids can be reused after a window closes, so a different process id means another
        // window. If either side has no process id, the window id alone decides.
        if (!entry->ownerPID || !target.ownerPID || *entry->ownerPID == *target.ownerPID)
            visible.insert(target.windowID);
    }
    return visible;
}

// For each popover in the current list, crops its area from an image of its display and masks the
// corners. A step that fails skips that popover and leaves the others unaffected.
std::vector<ImmediateMenuBarPopoverCapture>
WindowSelectionQueryService::captureImmediateMenuBarPopoverCaptures(ScreenCaptureManager& manager,
                                                                    bool excludeOwnApplication) {
    std::vector<ImmediateMenuBarPopoverCapture> out;
    ScreenCaptureBackend& backend = manager.backend();
    const qint32 ownPID = backend.ownProcessID();
    const auto screens = manager.screens();
    QHash<quint32, std::optional<QImage>> displayImages; // one grab per display and call
    for (const RawWindowInfo& entry : rawWindowInfoList(manager, false)) {
        // Normal windows are left out at once; here an entry without a layer is skipped, whereas
        // snapshot treats it as layer 0.
        if (!entry.layer || *entry.layer == 0 || !entry.quartzBounds)
            continue;
        const QRectF frame = CGRectMath::integral(appKitGlobalRect(manager, *entry.quartzBounds));
        if (!(frame.width() > WindowCaptureSelectionPolicy::minimumCandidateDimension &&
              frame.height() > WindowCaptureSelectionPolicy::minimumCandidateDimension) ||
            !(entry.alpha > 0))
            continue;
        const auto display = displayID(manager, frame);
        const CaptureScreen* screen = nullptr;
        // The whole screen record is needed: its visible frame for the popover test, its full
        // frame for the crop.
        for (const CaptureScreen& s : screens)
            if (display && s.displayID == *display) {
                screen = &s;
                break;
            }
        if (!screen)
            continue;
        const bool isOwn = entry.ownerPID && *entry.ownerPID == ownPID;
        if (excludeOwnApplication && isOwn)
            continue;
        const auto kind = WindowCaptureSelectionPolicy::targetKind(
            *entry.layer, frame, screen->visibleFrame, entry.alpha, isOwn,
            WindowCaptureSelectionPolicy::isSystemOwned(entry.type));
        // An empty kind differs from menuBarPopover too, so rejected windows also stop here.
        if (kind != WindowCaptureTargetKind::menuBarPopover)
            continue;
        // The grab waits until a popover needs it, so displays without one are not captured.
        if (!displayImages.contains(*display)) {
            std::optional<QImage> image;
            const auto backendDisplay = manager.backendDisplay(*display);
            if (backendDisplay && backend.canReadDisplay()) {
                ContentFilter filter;
                filter.display = *backendDisplay;
                if (auto grabbed = backend.captureImage(filter, StreamConfiguration{}))
                    image = *grabbed;
            }
            // A failed grab is stored as an empty optional, so further popovers on that display
            // are skipped without another attempt.
            displayImages.insert(*display, image);
        }
        const std::optional<QImage>& displayImage = displayImages[*display];
        if (!displayImage)
            continue;
        // The full frame is used, not the visible one, because the display image is mapped onto
        // the whole screen.
        const auto crop = WindowCaptureSelectionPolicy::displaySnapshotCropRect(
            frame, screen->frame, displayImage->width(), displayImage->height());
        if (!crop)
            continue;
        const QImage cut = displayImage->copy(*crop);
        if (cut.isNull())
            continue;
        // The larger ratio survives clipping at a screen edge: 300 by 400 points at 2 pixels per
        // point, half off to the left, leave a 300 by 800 cut, with ratios 1 and 2, so the scale
        // is 2. The inner max keeps the divisor at 1 or more.
        const double scale = std::max(
            {1.0, cut.width() / std::max(1.0, frame.width()), cut.height() / std::max(1.0, frame.height())});
        auto masked = WindowCaptureSelectionPolicy::alphaMaskedMenuBarPopoverImage(
            cut, WindowCaptureSelectionPolicy::menuBarPopoverCornerRadius, scale);
        if (!masked)
            continue;
        WindowCaptureTarget target{entry.windowID,  frame,          *display, entry.title,
                                   entry.ownerName, entry.ownerPID, *kind};
        out.push_back({std::move(target), std::move(*masked), scale});
    }
    return out;
}

std::vector<ImmediateQuickLookCapture> WindowSelectionQueryService::captureImmediateQuickLookCaptures() {
    return {};
}
