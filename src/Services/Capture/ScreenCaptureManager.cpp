/*
 * Takes still pictures of the displays, into memory or into files, and keeps track of whether the
 * screen can be read at all. An awaited capture passes ensureCaptureAvailability(), gets a window
 * and display listing from loadShareableContent(), builds a filter and configuration per display,
 * and lets the backend grab on worker threads. The fast snapshots skip the gate and the listing
 * and grab on the calling thread. Permission and content cache are tied together: the cache is
 * filled only while permission is held and dropped when it is lost.
 */
#include "ScreenCaptureManager.h"

#include "CaptureGeometry.h"
#include "CaptureRowJournal.h"
#include "CaptureSizeText.h"
#include "TempCaptureManager.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/ScreenCapture/ScreenCaptureAccess.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/ScreenCapture.h"
#include "Shared/Services/DesktopIconManager.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QtConcurrentRun>
#include <algorithm>
#include <chrono>

namespace {

// A steady clock, so changes to the system time cannot distort a duration. The value is good only
// for differences.
qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString kLogger = QStringLiteral("ScreenCaptureManager");

// The setting says whether to include the shadow, the stream configuration whether to ignore it,
// hence the negation.
bool ignoreShadowsSingleWindow(const UserDefaults& defaults) {
    return !CaptureSettings::includeWindowShadow.read(defaults);
}

// The primary monitor (the list's first) in points is the engine space's reference.
ScreenSpace spaceOf(const std::vector<CaptureDisplay>& displays) {
    // An empty list gives a default space, so the callers need no check of their own before asking
    // for it.
    return displays.empty() ? ScreenSpace() : ScreenSpace(displays.front().frame);
}

} // namespace

// Writes to the capture category and keeps the sender's name in the context, not in the message
// text.
void captureSystemLog(DiagnosticLogLevel level, const QString& logger, const QString& message) {
    DiagnosticLogger::shared().log(level, DiagnosticLogCategory::capture, message,
                                   LogContext{{QStringLiteral("logger"), logger}});
}

// ---- Creation and published state ----

ScreenCaptureManager::ScreenCaptureManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(withDefaults(std::move(deps))), m_contentCache(*m_deps.backend) {
    // Displays added, removed or rearranged: the cached content no longer describes them.
    connect(m_deps.backend, &ScreenCaptureBackend::displaysChanged, this,
            [this] { invalidateShareableContentCache(); });
    // Queued, so the check starts after construction has finished and its signals reach listeners
    // connected right after creation.
    if (m_deps.checkPermissionOnCreation)
        QMetaObject::invokeMethod(
            this, [this] { checkPermission(); }, Qt::QueuedConnection);
}

// Waits for a probe that is still running, so its worker and child process do not outlive the
// manager. The probe's own time limit bounds the wait.
ScreenCaptureManager::~ScreenCaptureManager() {
    m_activeProbeTask.waitForFinished();
}

// Fills only what the caller left empty, so a test can replace single dependencies. It runs in the
// constructor's initializer list, and the content cache is then built on *m_deps.backend, so
// m_deps has to be initialized first.
ScreenCaptureManager::Dependencies ScreenCaptureManager::withDefaults(Dependencies deps) {
    if (!deps.backend)
        deps.backend = &ScreenCaptureBackend::shared();
    if (!deps.defaults)
        deps.defaults = &UserDefaults::standard();
    if (deps.keptCapturesFolder.isEmpty())
        deps.keptCapturesFolder = TempCaptureManager::temporaryCaptureFolder(AppPaths::applicationSupport());
    if (!deps.copyToClipboard)
        deps.copyToClipboard = [](QImage image, double scale) {
            return ClipboardHelper::shared().copyBitmap(std::move(image), scale);
        };
    return deps;
}

// Created on first use and never deleted, so the destructor's wait does not run at exit. The row
// journal is set here and not in withDefaults(), so other instances have one only if they are
// given it.
ScreenCaptureManager& ScreenCaptureManager::shared() {
    static ScreenCaptureManager* instance = [] {
        Dependencies deps;
        deps.rowJournal = &CaptureRowJournal::shared();
        return new ScreenCaptureManager(std::move(deps)); // lives until exit
    }();
    return *instance;
}

QString ScreenCaptureManager::waylandUnavailableMessage() {
    return L10n::ScreenCapture::waylandSessionUnavailable();
}

bool ScreenCaptureManager::includesWindowShadow() const {
    return !ignoreShadowsSingleWindow(*m_deps.defaults);
}

// A supplied check replaces the Wayland test entirely. An empty list means nothing stands in the
// way of a granted permission.
QStringList ScreenCaptureManager::appIdentityIssues() const {
    if (m_deps.appIdentityIssues)
        return m_deps.appIdentityIssues();
    if (ScreenCaptureAccess::isWaylandSession())
        return {waylandUnavailableMessage()};
    return {};
}

// Each signal goes out only on a real change. The status is stored and announced first and the
// flag second, so a slot on permissionStatusChanged runs before m_hasPermission has its new value.
void ScreenCaptureManager::setPermissionStatus(const ScreenRecordingPermissionStatus& status,
                                               bool hasPermission) {
    if (!(m_permissionStatus == status)) {
        m_permissionStatus = status;
        Q_EMIT permissionStatusChanged();
    }
    if (m_hasPermission != hasPermission) {
        m_hasPermission = hasPermission;
        Q_EMIT hasPermissionChanged(hasPermission);
    }
}

// Has to be called before updatePermissionStatus(), which reads this flag to decide whether to
// prefetch.
void ScreenCaptureManager::setRequiresRelaunch(bool value) {
    if (m_requiresRelaunchToActivate == value)
        return;
    m_requiresRelaunchToActivate = value;
    Q_EMIT requiresRelaunchToActivateChanged(value);
}

// Announces changes only, so repeated calls with the same value stay silent.
void ScreenCaptureManager::setCapturing(bool value) {
    if (m_isCapturing == value)
        return;
    m_isCapturing = value;
    Q_EMIT isCapturingChanged(value);
}

// Tries the direct read in this process first, as it is cheap and conclusive. Only if that fails
// is a child process asked whether a freshly started program could read the screen.
QCoro::Task<void> ScreenCaptureManager::checkPermission() {
    if (m_deps.backend->canReadDisplay()) {
        setRequiresRelaunch(false);
        updatePermissionStatus(true);
        co_return;
    }
    auto probeTask = probeScreenCapturePermission();
    const bool probe = co_await probeTask;
    // One answer serves both calls. A yes from the child after a no here means that a new process
    // has access and this one does not: the permission counts as granted, but a relaunch is
    // needed.
    setRequiresRelaunch(probe);
    updatePermissionStatus(probe);
}

// Maps the system's answer to one of three states: not granted, granted but unusable because of
// the issues found, or granted. The first two also drop the cached content, so that nothing listed
// earlier is served without permission.
void ScreenCaptureManager::updatePermissionStatus(bool systemGranted) {
    if (!systemGranted) {
        setPermissionStatus(ScreenRecordingPermissionStatus::notGranted(), false);
        invalidateShareableContentCache();
        return;
    }
    const QStringList issues = appIdentityIssues();
    if (!issues.isEmpty()) {
        setPermissionStatus(
            ScreenRecordingPermissionStatus::grantedButUnavailableDueToAppIdentity(issues.join(u' ')), false);
        invalidateShareableContentCache();
        return;
    }
    // Comes before the prefetch, because prefetchShareableContent() returns null while
    // m_hasPermission is false.
    setPermissionStatus(ScreenRecordingPermissionStatus::granted(), true);
    // With a relaunch pending this process cannot read the screen, so a prefetch would only fail.
    // The second listing, with the desktop's windows, is loaded only if a hide setting is on,
    // since captures ask for that mode then.
    if (!m_requiresRelaunchToActivate) {
        prefetchShareableContent(false, false);
        if (CaptureSettings::hideDesktopIcons.read(*m_deps.defaults) ||
            CaptureSettings::hideDesktopWidgets.read(*m_deps.defaults))
            prefetchShareableContent(true, false);
    }
}

// Starts the configured executable with the probe argument and takes a normal exit with code 0 as
// yes. A missing program, a wrong name, a timeout or a crash all count as no. Callers that arrive
// during a probe wait for its answer and do not start a second child.
QCoro::Task<bool> ScreenCaptureManager::probeScreenCapturePermission() {
    // There is no await between this check and the setting of the flag below, so two callers on
    // one thread cannot both start a probe.
    if (m_hasActiveProbe) {
        QFuture<bool> joined = m_activeProbeTask;
        const bool joinedAnswer = co_await joined;
        co_return joinedAnswer;
    }
    // The probe runs off the main thread; concurrent callers share its future.
    const QString executable = m_deps.probeExecutable;
    // Copied into locals so that the worker reads no member of the manager.
    const QString mustContain = m_deps.probeExecutableNameMustContain;
    const int timeoutMs = m_deps.probeTimeoutMs;
    m_activeProbeTask = QtConcurrent::run([executable, mustContain, timeoutMs] {
        // Set in an XCTest run; no child process is started there.
        if (qEnvironmentVariableIsSet("XCTestConfigurationFilePath"))
            return false;
        if (executable.isEmpty())
            return false;
        const QFileInfo info(executable);
        // The name is checked after symbolic links are resolved, so a link with a fitting name to
        // another program is refused. For a file that does not exist the resolved name is empty.
        const QString resolvedName = QFileInfo(info.canonicalFilePath()).fileName();
        if (!resolvedName.contains(mustContain))
            return false;
        if (!info.isExecutable())
            return false;
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardOutputFile(QProcess::nullDevice()); // never read, so it can never fill up
        child.setProgram(executable);
        child.setArguments({QString::fromLatin1(probeArgument)});
        QElapsedTimer clock;
        clock.start();
        child.start();
        if (!child.waitForStarted(timeoutMs))
            return false;
        // Starting and finishing share one time limit: with 3000 ms in all and 400 used for the
        // start, 2600 remain. The lower bound of 0 matters because waitForFinished() takes -1 as
        // no limit.
        const int left = std::max(0, timeoutMs - int(clock.elapsed()));
        if (!child.waitForFinished(left)) {
            child.kill();
            // After the kill the child is waited for without a limit, so the process has ended
            // before the QProcess object is destroyed.
            child.waitForFinished(-1);
            return false;
        }
        // Both parts are needed, as the exit code says nothing reliable after a crash.
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    });
    m_hasActiveProbe = true;
    QFuture<bool> mine = m_activeProbeTask;
    const bool answer = co_await mine;
    // Callers who joined hold their own copy of the future, so clearing the flag here does not
    // take the answer from them.
    m_hasActiveProbe = false;
    co_return answer;
}

// Tries three proofs of access, from cheap to costly: the direct read, a full listing, and the
// child process. If all fail, the preferences are opened and the check is run once more. It
// returns m_hasPermission and not plain true, because updatePermissionStatus() can still refuse
// over identity issues.
QCoro::Task<bool> ScreenCaptureManager::requestPermission() {
    if (m_deps.backend->canReadDisplay()) {
        setRequiresRelaunch(false);
        updatePermissionStatus(true);
        co_return m_hasPermission;
    }
    ScreenCaptureBackend* backend = m_deps.backend;
    // Runs on a worker thread, since a listing can take a while. Only its success counts here; the
    // content is thrown away.
    QFuture<bool> contentRequest =
        QtConcurrent::run([backend] { return backend->shareableContent(false).has_value(); });
    const bool contentOk = co_await contentRequest;
    if (contentOk) {
        setRequiresRelaunch(false);
        updatePermissionStatus(true);
        co_return m_hasPermission;
    }
    auto probeTask = probeScreenCapturePermission();
    const bool probed = co_await probeTask;
    if (probed) {
        // Only the child could read the screen, so the permission is there but takes effect after
        // a relaunch.
        setRequiresRelaunch(true);
        updatePermissionStatus(true);
        co_return m_hasPermission;
    }
    // X11 has no access request to show: the display either can be read or it cannot.
    openScreenRecordingPreferences();
    auto recheck = checkPermission();
    co_await recheck;
    co_return m_hasPermission;
}

// Without a supplied action this does nothing.
void ScreenCaptureManager::openScreenRecordingPreferences() {
    if (m_deps.openScreenRecordingPreferences)
        m_deps.openScreenRecordingPreferences();
}

// The gate in front of the awaited captures: nullopt means go ahead, otherwise the reason is
// returned. The permission is checked anew on each call, as it may have changed since the last
// one.
QCoro::Task<std::optional<CaptureError>> ScreenCaptureManager::ensureCaptureAvailability() {
    auto check = checkPermission();
    co_await check;
    switch (m_permissionStatus.kind()) {
    case ScreenRecordingPermissionStatus::Kind::granted:
        co_return std::nullopt;
    // Returns without a request, as asking for permission cannot change the identity issues.
    case ScreenRecordingPermissionStatus::Kind::grantedButUnavailableDueToAppIdentity:
        co_return CaptureError::unavailable(m_permissionStatus.summary());
    // The one state in which asking may help, so it leaves the switch and goes on to the request.
    case ScreenRecordingPermissionStatus::Kind::notGranted:
        break;
    }
    auto request = requestPermission();
    const bool granted = co_await request;
    if (granted)
        co_return std::nullopt;
    co_return CaptureError::permissionDenied();
}

// ---- Shareable content cache ----

std::shared_ptr<ShareableContentLoad>
ScreenCaptureManager::prefetchShareableContent(bool includeDesktopWindows, bool forceRefresh) {
    // Null means that no load was started for lack of permission; loadShareableContent() relies on
    // this to reach its direct request.
    if (!m_hasPermission)
        return nullptr;
    return m_contentCache.prefetch(includeDesktopWindows, forceRefresh);
}

void ScreenCaptureManager::invalidateShareableContentCache(std::optional<ShareableContentCacheMode> mode) {
    m_contentCache.invalidate(mode);
}

// The duration runs from the start of loadShareableContent(), so a refreshed listing includes the
// time spent on stale or failed attempts before it.
void ScreenCaptureManager::logShareableContentLoad(ShareableContentCacheMode mode, const QString& source,
                                                   qint64 startedAtMs) {
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Shareable content loaded"),
             LogContext{{QStringLiteral("mode"), toRaw(mode)},
                        {QStringLiteral("source"), source},
                        {QStringLiteral("duration_ms"), QString::number(nowMs() - startedAtMs)}});
}

// A listing taken before monitors were added, removed, resized or moved names displays that are
// gone or misses new ones: the change event that drops it from the cache may still be on its way.
bool ScreenCaptureManager::describesTheDisplaysOfTheMoment(const ShareableContent& content) const {
    // Length and order count as well as the values, so a third monitor or a changed primary makes
    // the listing stale. A false alarm costs only another load.
    const std::vector<CaptureDisplay> now = m_deps.backend->displays();
    return std::ranges::equal(content.displays, now, [](const CaptureDisplay& a, const CaptureDisplay& b) {
        return a.displayID == b.displayID && a.frame == b.frame && a.scaleFactor == b.scaleFactor;
    });
}

// Goes through up to four sources and returns the first usable one: the caller's prefetch, the
// cache, a forced refresh, and a direct request to the backend. The first two are used only if
// they still match the current displays. After each await the manager may be gone, so self is
// checked before any member is touched.
QCoro::Task<std::expected<ShareableContent, PlatformCaptureError>>
ScreenCaptureManager::loadShareableContent(std::shared_ptr<ShareableContentLoad> prefetched,
                                           bool includeDesktopWindows) {
    const qint64 start = nowMs();
    const auto mode = ShareableContentCache::mode(includeDesktopWindows);
    // A load may finish after its manager went (a test's, or one at exit): nothing of it is read then.
    const QPointer<ScreenCaptureManager> self(this);
    const auto gone = [] {
        return std::unexpected(PlatformCaptureError{QStringLiteral("The capture manager has gone")});
    };
    if (prefetched) {
        auto task = prefetched->result();
        auto content = co_await task;
        if (!self)
            co_return gone();
        if (content && describesTheDisplaysOfTheMoment(*content)) {
            logShareableContentLoad(mode, QStringLiteral("prefetch"), start);
            co_return content;
        }
        // Dropped before the next step, which would otherwise be handed the same stale or failed
        // load by the cache.
        invalidateShareableContentCache(mode);
        captureSystemLog(
            DiagnosticLogLevel::debug, kLogger,
            content ? QStringLiteral("Prefetched shareable content predates the display layout; "
                                     "refetching current content")
                    : QStringLiteral("Prefetched shareable content failed; refetching current content"));
    }
    // Uses a cached load if there is one, and returns null without permission. In that case this
    // step and the next are both passed over.
    if (auto cached = prefetchShareableContent(includeDesktopWindows, false)) {
        auto task = cached->result();
        auto content = co_await task;
        if (!self)
            co_return gone();
        if (content && describesTheDisplaysOfTheMoment(*content)) {
            logShareableContentLoad(mode, QStringLiteral("cached"), start);
            co_return content;
        }
        invalidateShareableContentCache(mode);
        captureSystemLog(DiagnosticLogLevel::debug, kLogger,
                         content ? QStringLiteral("Cached shareable content predates the display layout; "
                                                  "forcing refresh")
                                 : QStringLiteral("Cached shareable content failed; forcing refresh"));
    }
    // The last cached step: its content is taken without a second comparison with the displays, so
    // monitors that keep changing cannot hold up a capture forever. A failure is returned as it
    // is, without trying the direct request.
    if (auto refreshed = prefetchShareableContent(includeDesktopWindows, true)) {
        auto task = refreshed->result();
        auto content = co_await task;
        if (!self)
            co_return gone();
        if (content) {
            logShareableContentLoad(mode, QStringLiteral("refreshed"), start);
            co_return content;
        }
        invalidateShareableContentCache(mode);
        co_return content;
    }
    // Reached only when the refresh above gave no load, which happens without permission. The
    // worker gets the backend pointer and not the manager, which may be destroyed meanwhile.
    ScreenCaptureBackend* backend = m_deps.backend;
    QFuture<std::expected<ShareableContent, PlatformCaptureError>> request = QtConcurrent::run(
        [backend, includeDesktopWindows] { return backend->shareableContent(includeDesktopWindows); });
    auto direct = co_await request;
    if (!self)
        co_return gone();
    if (direct)
        logShareableContentLoad(mode, QStringLiteral("direct"), start);
    co_return direct;
}

// Builds a filter that leaves out whole processes, with single windows of theirs excepted. Without
// exclusions it names just the display and its scale.
ContentFilter ScreenCaptureManager::buildFilter(const CaptureDisplay& display,
                                                const ShareableContent& content,
                                                CaptureExclusions exclusions) const {
    std::vector<qint32> excludedApps;
    std::vector<quint32> keptWindows;
    // Our own process even when the listing predates its windows: a prefetched listing is taken
    // before the overlay opens, and the overlay must not show in the stills taken under it.
    if (exclusions.ownApplication)
        excludedApps.push_back(m_deps.backend->ownProcessID());
    // The desktop host and the widget hosts go whole; the host's ordinary windows stay.
    const auto desktop =
        DesktopIconManager::shared().exclusions(content, exclusions.desktopIcons, exclusions.desktopWidgets);
    excludedApps.insert(excludedApps.end(), desktop.excludedProcessIDs.begin(),
                        desktop.excludedProcessIDs.end());
    keptWindows = desktop.exceptedWindowIDs;
    ContentFilter filter;
    filter.display = display;
    filter.pointPixelScale = display.scaleFactor;
    // Exceptions are passed on only together with excluded processes, as they have no meaning
    // alone.
    if (!excludedApps.empty()) {
        std::sort(excludedApps.begin(), excludedApps.end());
        // unique() removes only neighbours, hence the sort before it. Our own ID can also come in
        // through the desktop's list: 40, 12, 40 becomes 12, 40.
        excludedApps.erase(std::unique(excludedApps.begin(), excludedApps.end()), excludedApps.end());
        filter.excludedProcessIDs = std::move(excludedApps);
        filter.exceptingWindowIDs = std::move(keptWindows);
    }
    return filter;
}

// Converts the backend's displays into the engine's coordinates, in the backend's order with the
// primary first. The list is built anew on each call, so it follows monitor changes;
// captureAllDisplays() derives file numbers from the positions.
std::vector<CaptureScreen> ScreenCaptureManager::screens() const {
    std::vector<CaptureScreen> out;
    const std::vector<CaptureDisplay> displays = m_deps.backend->displays();
    if (displays.empty())
        return out;
    const ScreenSpace space = spaceOf(displays);
    for (const CaptureDisplay& d : displays) {
        CaptureScreen s;
        s.displayID = d.displayID;
        s.frame = space.fromRoot(QRectF(d.frame));
        // A display that reports no visible area gets its whole frame in place of an empty
        // rectangle.
        s.visibleFrame = d.visibleFrame.isEmpty() ? s.frame : space.fromRoot(QRectF(d.visibleFrame));
        s.backingScaleFactor = d.scaleFactor;
        // Kept in the backend's pixels, not converted like the two frames above.
        s.rootPixels = d.pixelFrame;
        s.colorSpaceName = CaptureColorSpaces::sRGB; // X11 reports no colour space: sRGB is what it shows
        out.push_back(s);
    }
    return out;
}

ScreenSpace ScreenCaptureManager::screenSpace() const {
    return spaceOf(m_deps.backend->displays());
}

// Converts a root pixel to points. A display's frame has its origin in root pixels and its size in
// points, so only the distance from the origin is scaled. For a 1280 x 720 point display at (1920,
// 0) with scale 2, the native area is 2560 x 1440, and pixel (2120, 100) becomes (2020, 50). A
// pixel outside all displays comes back unchanged.
QPointF ScreenCaptureManager::pointOfRootPixel(QPointF pixel) const {
    for (const CaptureDisplay& d : m_deps.backend->displays()) {
        // Avoids a division by zero for a display that reports no scale.
        const double s = d.scaleFactor > 0 ? d.scaleFactor : 1;
        const QPointF origin = d.frame.topLeft();
        const QRectF native(origin, QSizeF(d.frame.size()) * s);
        // QRectF counts its edges as inside, so a pixel on a shared edge goes to the display
        // listed first.
        if (native.contains(pixel))
            return origin + (pixel - origin) / s;
    }
    return pixel;
}

// Asks the backend anew, so nullopt also covers a monitor unplugged since its ID was read.
std::optional<CaptureDisplay> ScreenCaptureManager::backendDisplay(quint32 displayID) const {
    for (const CaptureDisplay& d : m_deps.backend->displays())
        if (d.displayID == displayID)
            return d;
    return std::nullopt;
}

// The first display is the primary one; 0 stands for no display at all.
quint32 ScreenCaptureManager::mainDisplayID() const {
    const auto displays = m_deps.backend->displays();
    return displays.empty() ? 0 : displays.front().displayID;
}

std::vector<ImmediateQuickLookCapture> ScreenCaptureManager::immediateQuickLookCaptures() const {
    return m_deps.quickLookCaptures ? m_deps.quickLookCaptures() : std::vector<ImmediateQuickLookCapture>{};
}

// The rectangle must be in the engine's coordinates, as it is compared with the converted frames
// of screens().
QSet<quint32> ScreenCaptureManager::displayIDsIntersecting(const QRectF& rect) const {
    QSet<quint32> ids;
    for (const CaptureScreen& s : screens())
        if (CGRectMath::intersects(s.frame, rect))
            ids.insert(s.displayID);
    return ids;
}

// ---- Snapshot helpers ----

std::optional<QString> ScreenCaptureManager::preferredCaptureColorSpaceName(const CaptureScreen& screen) {
    // Only these two names are passed on. For another one the configuration's colour space is left
    // at its default.
    if (screen.colorSpaceName == CaptureColorSpaces::displayP3 ||
        screen.colorSpaceName == CaptureColorSpaces::sRGB)
        return screen.colorSpaceName;
    return std::nullopt;
}

// Sizes the picture in pixels from the frame in points: 1440 x 900 at scale 2 gives 2880 x 1800.
// The scale is a parameter and not read from the screen, because it is chosen per display and
// filter by displaySnapshotScaleFactor().
StreamConfiguration ScreenCaptureManager::makeDisplaySnapshotConfiguration(const CaptureScreen& screen,
                                                                           double s, bool showsCursor) const {
    StreamConfiguration c;
    c.ignoreShadowsSingleWindow = ignoreShadowsSingleWindow(*m_deps.defaults);
    c.width = CGRectMath::pixelCount(screen.frame.width() * s);
    c.height = CGRectMath::pixelCount(screen.frame.height() * s);
    c.pixelFormat = 0x42475241;
    c.showsCursor = showsCursor;
    if (auto name = preferredCaptureColorSpaceName(screen))
        c.colorSpaceName = name;
    return c;
}

// Moves one blocking grab to a worker thread and turns a platform error into a CaptureFailure.
// Filter and configuration are taken by value, so they stay valid while the coroutine is
// suspended.
QCoro::Task<CaptureExpected<QImage>>
ScreenCaptureManager::captureImageCompat(ContentFilter filter, StreamConfiguration configuration) {
    ScreenCaptureBackend* backend = m_deps.backend;
    QFuture<std::expected<QImage, PlatformCaptureError>> grab = QtConcurrent::run(
        [backend, filter, configuration] { return backend->captureImage(filter, configuration); });
    auto image = co_await grab;
    if (!image)
        co_return std::unexpected(CaptureFailure(image.error()));
    co_return *image;
}

// ---- Display snapshots ----

QCoro::Task<CaptureExpected<QHash<quint32, FrozenDisplaySnapshot>>>
ScreenCaptureManager::captureDisplaySnapshots(std::optional<QSet<quint32>> displayIDs, bool showCursor,
                                              CaptureExclusions exclusions,
                                              std::shared_ptr<ShareableContentLoad> prefetched) {
    // The gate comes first and may ask for permission; an error from it ends the call before
    // anything is marked as capturing.
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error)
        co_return std::unexpected(CaptureFailure(*error));
    // Lives in the coroutine until it returns, so it covers the whole core call, including the
    // early error returns inside it.
    const CapturingScope capturing(*this);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Frozen display snapshot capture started"));
    auto core = captureDisplaySnapshotsCore(displayIDs, showCursor, exclusions, prefetched);
    auto result = co_await core;
    co_return result;
}

// The work behind captureDisplaySnapshots(), without the permission gate and the capturing scope,
// so a caller has to take care of both. The answer is all or nothing: one display that is missing
// or fails to grab fails the whole call.
QCoro::Task<CaptureExpected<QHash<quint32, FrozenDisplaySnapshot>>>
ScreenCaptureManager::captureDisplaySnapshotsCore(std::optional<QSet<quint32>> displayIDs, bool showCursor,
                                                  CaptureExclusions exclusions,
                                                  std::shared_ptr<ShareableContentLoad> prefetched) {
    // Read before the first await, so the list matches the moment of the request and not the end
    // of the loading.
    const auto quickLook = immediateQuickLookCaptures();
    auto load = loadShareableContent(prefetched, exclusions.needsDesktopWindows());
    auto content = co_await load;
    if (!content)
        co_return std::unexpected(CaptureFailure(content.error()));
    std::vector<CaptureScreen> kept;
    // No set means all screens. IDs that match no screen are passed over, and an error follows
    // only if none is left.
    for (const CaptureScreen& s : screens())
        if (!displayIDs || displayIDs->contains(s.displayID))
            kept.push_back(s);
    if (kept.empty())
        co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));

    struct Pending {
        CaptureScreen screen;
        double scale;
        StreamConfiguration configuration;
        QFuture<std::expected<QImage, PlatformCaptureError>> future;
    };
    std::vector<Pending> pending;
    ScreenCaptureBackend* backend = m_deps.backend;
    for (const CaptureScreen& screen : kept) {
        const auto display =
            std::find_if(content->displays.begin(), content->displays.end(),
                         [&](const CaptureDisplay& d) { return d.displayID == screen.displayID; });
        if (display == content->displays.end()) {
            // Whatever was started finishes on its own; its result is dropped.
            co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
        }
        const ContentFilter filter = buildFilter(*display, *content, exclusions);
        // The scale is needed twice: it sizes the configuration here, and the snapshot's own scale
        // is worked out from the picture that comes back.
        const double scale = displaySnapshotScaleFactor(screen, *display, &filter);
        const StreamConfiguration configuration = makeDisplaySnapshotConfiguration(screen, scale, showCursor);
        // Every display's grab is in flight before any is awaited.
        pending.push_back({screen, scale, configuration, QtConcurrent::run([backend, filter, configuration] {
                               return backend->captureImage(filter, configuration);
                           })});
    }
    QHash<quint32, FrozenDisplaySnapshot> snapshots;
    // Waiting in turn does not delay the grabs, which already run. The first failure in screen
    // order decides the error returned.
    for (Pending& p : pending) {
        auto image = co_await p.future;
        if (!image)
            co_return std::unexpected(CaptureFailure(image.error()));
        snapshots.insert(
            p.screen.displayID,
            FrozenDisplaySnapshot{p.screen.displayID, p.screen.frame,
                                  imageScaleFactor(*image, p.screen.frame, p.screen.backingScaleFactor),
                                  p.configuration.colorSpaceName, *image, p.screen.rootPixels});
    }
    // Quick Look windows are painted in afterwards, each only into the snapshot of its own
    // display.
    if (!quickLook.empty()) {
        for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
            std::vector<ImmediateQuickLookCapture> mine;
            for (const auto& c : quickLook)
                if (c.displayID == it.key())
                    mine.push_back(c);
            const QImage composed = imageByCompositingQuickLookWindows(it->image, it->screenFrame, mine);
            // An untouched QImage keeps its cache key, while a repainted one has a new key.
            // Picture and scale are replaced only in the second case, and the scale is computed
            // anew because the composed picture may have another size.
            if (composed.cacheKey() != it->image.cacheKey()) {
                it->scaleFactor = imageScaleFactor(composed, it->screenFrame, it->scaleFactor);
                it->image = composed;
            }
        }
    }
    if (snapshots.isEmpty())
        co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
    co_return snapshots;
}

// Takes one display at once, without the permission gate and the listing, and blocks the calling
// thread. nullopt means either that this way cannot honour the request or that the grab failed,
// and it does not say which.
std::optional<FrozenDisplaySnapshot>
ScreenCaptureManager::captureFastDisplaySnapshot(quint32 displayID, bool showCursor,
                                                 CaptureExclusions exclusions,
                                                 bool allowFastPathWhenOwnApplicationHidden) {
    // This way leaves out no process, so our own windows would show. The caller can allow it when
    // the application is hidden and has nothing to show.
    if (exclusions.ownApplication && !allowFastPathWhenOwnApplicationHidden)
        return std::nullopt;
    // The grab uses a plain configuration and filter, so requests for the cursor or for leaving
    // out desktop windows are turned down.
    if (showCursor || exclusions.needsDesktopWindows())
        return std::nullopt;
    for (const CaptureScreen& screen : screens()) {
        if (screen.displayID != displayID)
            continue;
        const auto display = backendDisplay(displayID);
        if (!display)
            return std::nullopt;
        return captureFastDisplaySnapshotOffMain(*m_deps.backend, *display, screen.frame,
                                                 screen.backingScaleFactor,
                                                 preferredCaptureColorSpaceName(screen));
    }
    return std::nullopt;
}

std::function<std::optional<QImage>()>
ScreenCaptureManager::displayStillTaking(const CaptureScreen& screen,
                                         const std::vector<quint32>& leftOut) const {
    // Looked up now and copied into the returned function, which keeps using this geometry even if
    // the monitors change later.
    const auto display = backendDisplay(screen.displayID);
    // Gives an empty function for an unknown display; the caller must test it, as calling an empty
    // std::function throws.
    if (!display)
        return {};
    // Holds copies and the backend pointer but not the manager, so it can be called on another
    // thread and after the manager is gone, as long as the backend lives.
    return [backend = m_deps.backend, display = *display, frame = screen.frame,
            scale = screen.backingScaleFactor, colorSpace = preferredCaptureColorSpaceName(screen),
            leftOut]() -> std::optional<QImage> {
        const auto still =
            captureFastDisplaySnapshotOffMain(*backend, display, frame, scale, colorSpace, leftOut);
        return still ? std::optional<QImage>(still->image) : std::nullopt;
    };
}

// Touches no manager state: everything needed comes in as an argument, which lets
// displayStillTaking() use it away from the main thread. A failed grab becomes nullopt and its
// error is dropped.
std::optional<FrozenDisplaySnapshot> ScreenCaptureManager::captureFastDisplaySnapshotOffMain(
    ScreenCaptureBackend& backend, const CaptureDisplay& display, const QRectF& screenFrame,
    double backingScaleFactor, const std::optional<QString>& colorSpaceName,
    const std::vector<quint32>& leftOutWindows) {
    ContentFilter filter;
    filter.display = display;
    filter.pointPixelScale = display.scaleFactor;
    // The only exclusion made here. An empty list takes the display as it stands.
    filter.excludedWindowIDs = leftOutWindows;
    auto image = backend.captureImage(filter, StreamConfiguration{});
    if (!image)
        return std::nullopt;
    return FrozenDisplaySnapshot{
        display.displayID, screenFrame, imageScaleFactor(*image, screenFrame, backingScaleFactor),
        colorSpaceName,    *image,      display.pixelFrame};
}

// ---- All displays ----

QCoro::Task<MultiDisplayScreenshotResult> ScreenCaptureManager::captureAllDisplays(
    QUrl saveDirectory, std::optional<QString> fileName, ImageFormat format, bool showCursor,
    CaptureExclusions exclusions, bool /*allowFastPathWhenOwnApplicationHidden*/,
    std::shared_ptr<ShareableContentLoad> prefetched, std::optional<QSet<quint32>> targetDisplayIDs,
    CaptureContext context) {
    // Failures are stored by display ID, so one that concerns the whole call needs a key too: one
    // of the requested displays, or the primary if none was named.
    const quint32 fallbackDisplay =
        targetDisplayIDs && !targetDisplayIDs->isEmpty() ? *targetDisplayIDs->begin() : mainDisplayID();
    MultiDisplayScreenshotResult result;
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error) {
        // Errors travel inside the result here, so the caller has to look at failures as well as
        // savedURLs.
        result.failures.insert(fallbackDisplay, *error);
        co_return result;
    }
    const CapturingScope capturing(*this);
    // Taken before the listing is awaited, as in the snapshot core.
    const auto quickLook = immediateQuickLookCaptures();
    auto load = loadShareableContent(prefetched, exclusions.needsDesktopWindows());
    auto content = co_await load;
    if (!content) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::capture,
            DiagnosticError{QStringLiteral("ScreenCapture"), 0, content.error().description, std::nullopt},
            QStringLiteral("Multi-display fullscreen capture failed"));
        result.failures.insert(fallbackDisplay, CaptureError::captureFailed(content.error().description));
        co_return result;
    }

    // Targets: the screen list in its order, with each screen's position kept for the file names.
    struct Plan {
        quint32 displayID;
        int order;
        QRectF screenFrame;
        StreamConfiguration configuration;
        // Two scales per display: captureScale sizes the grab, while outputScale, never below 1,
        // is what the saved picture is raised to. A display captured at 0.5 is therefore saved at
        // 1.
        double captureScale;
        double outputScale;
        QFuture<std::expected<QImage, PlatformCaptureError>> future;
    };
    std::vector<Plan> plans;
    const std::vector<CaptureScreen> list = screens();
    // The measured time starts after the listing has loaded, so a slow listing does not count
    // against the time limit logged below.
    const qint64 acquisitionStart = nowMs();
    ScreenCaptureBackend* backend = m_deps.backend;
    for (size_t i = 0; i < list.size(); ++i) {
        const CaptureScreen& screen = list[i];
        if (targetDisplayIDs && !targetDisplayIDs->contains(screen.displayID))
            continue;
        const auto display =
            std::find_if(content->displays.begin(), content->displays.end(),
                         [&](const CaptureDisplay& d) { return d.displayID == screen.displayID; });
        // A display missing from the listing is passed over and the others still go ahead, whereas
        // the snapshot core fails as a whole.
        if (display == content->displays.end())
            continue;
        const ContentFilter filter = buildFilter(*display, *content, exclusions);
        const double captureScale = displaySnapshotScaleFactor(screen, *display, &filter);
        const StreamConfiguration configuration =
            makeDisplaySnapshotConfiguration(screen, captureScale, showCursor);
        // The future stays empty for now. The grabs start in a loop of their own, so that
        // preparing one display does not delay the next and the pictures are taken close together.
        plans.push_back({screen.displayID,
                         int(i),
                         screen.frame,
                         configuration,
                         captureScale,
                         std::max(1.0, captureScale),
                         {}});
    }
    if (plans.empty()) {
        result.failures.insert(fallbackDisplay, CaptureError::noDisplayFound());
        co_return result;
    }
    for (Plan& plan : plans) {
        const auto display =
            std::find_if(content->displays.begin(), content->displays.end(),
                         [&](const CaptureDisplay& d) { return d.displayID == plan.displayID; });
        // Built again because the plan does not store it. The lookup above needs no check: only
        // displays found in the first pass have a plan, and the listing has not changed since.
        const ContentFilter filter = buildFilter(*display, *content, exclusions);
        const StreamConfiguration configuration = plan.configuration;
        plan.future = QtConcurrent::run(
            [backend, filter, configuration] { return backend->captureImage(filter, configuration); });
    }

    struct Payload {
        quint32 displayID;
        int order;
        QImage image;
        double scaleFactor;
    };
    std::vector<Payload> payloads;
    QMap<quint32, CaptureError> failures;
    for (Plan& plan : plans) {
        auto image = co_await plan.future;
        if (!image) {
            // One failed display is noted under its own ID and the rest carry on.
            failures.insert(plan.displayID, CaptureError::captureFailed(image.error().description));
            continue;
        }
        std::vector<ImmediateQuickLookCapture> mine;
        for (const auto& c : quickLook)
            if (c.displayID == plan.displayID)
                mine.push_back(c);
        const QImage composed = imageByCompositingQuickLookWindows(*image, plan.screenFrame, mine);
        // Measured from the composed picture, with the planned scale passed along as the fallback
        // argument, before it is decided whether to enlarge.
        const double sourceScale = imageScaleFactor(composed, plan.screenFrame, plan.captureScale);
        const auto promoted = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(
            composed, plan.screenFrame.size(), sourceScale, std::max(1.0, plan.outputScale),
            plan.configuration.colorSpaceName);
        payloads.push_back({plan.displayID, plan.order, promoted.image, promoted.scale});
    }
    // Covers the grabs as well as compositing and enlarging, but not the saving.
    result.acquisitionMilliseconds = nowMs() - acquisitionStart;

    const qint64 saveStart = nowMs();
    if (!payloads.empty()) {
        // Resolved once for the whole call, so the files of one capture share the same name and
        // time.
        const QString base = CaptureOutputNaming::resolveBaseName(
            fileName, CaptureOutputKind::screenshot, QDateTime::currentDateTime(), context, *m_deps.defaults);
        std::vector<std::pair<int, QUrl>> saved;
        std::vector<QCoro::Task<CaptureResult>> saves;
        for (const Payload& p : payloads) {
            // The suffix is used only when more than one picture is left, and it counts positions
            // in the full screen list. With the first and third screens the files end in
            // _Display-1 and _Display-3. If one of two grabs fails, the remaining file has the
            // plain name.
            const QString name = payloads.size() > 1
                                     ? base + QStringLiteral("_Display-") + QString::number(p.order + 1)
                                     : base;
            // Unannounced: the caller hands the files to the after-capture actions together.
            saves.push_back(
                saveImage(p.image, saveDirectory, name, format, p.scaleFactor, false, context, true));
        }
        // QCoro tasks start when they are created, so the saves are already under way and are only
        // collected here. saves and payloads share their index, which ties a result to its
        // display.
        for (size_t i = 0; i < saves.size(); ++i) {
            const CaptureResult r = co_await saves[i];
            if (r.kind() == CaptureResult::Kind::success)
                saved.emplace_back(payloads[i].order, r.url());
            else if (r.kind() == CaptureResult::Kind::failure)
                failures.insert(payloads[i].displayID, *r.error());
        }
        // Puts savedURLs in the order of the screen list.
        std::stable_sort(saved.begin(), saved.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [order, url] : saved)
            result.savedURLs.push_back(url);
    }
    // Replaces the map as a whole. Nothing is lost, as the earlier entries were each followed by a
    // return.
    result.failures = failures;
    // Includes working out the name, and is close to zero when no picture was left to save.
    result.saveMilliseconds = nowMs() - saveStart;

    const bool selected = targetDisplayIDs.has_value();
    // A capture of up to 50 ms is logged as info, and from 51 ms as a warning. Failed displays do
    // not raise the level; they appear in failureCount.
    DiagnosticLogger::shared().log(
        result.acquisitionMilliseconds <= 50 ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning,
        DiagnosticLogCategory::capture,
        selected ? QStringLiteral("Selected-display fullscreen capture completed")
                 : QStringLiteral("Multi-display fullscreen capture completed"),
        LogContext{{QStringLiteral("captureScope"),
                    selected ? QStringLiteral("selected-displays") : QStringLiteral("all-displays")},
                   {QStringLiteral("displayCount"), QString::number(plans.size())},
                   {QStringLiteral("savedCount"), QString::number(result.savedURLs.size())},
                   {QStringLiteral("failureCount"), QString::number(result.failures.size())},
                   {QStringLiteral("acquisition_ms"), QString::number(result.acquisitionMilliseconds)},
                   {QStringLiteral("save_ms"), QString::number(result.saveMilliseconds)},
                   {QStringLiteral("target_ms"), QStringLiteral("50")},
                   {QStringLiteral("perfect_ms"), QStringLiteral("33")}});
    co_return result;
}
