/*
 * Turns pointer positions into the rectangle of the element beneath and announces it through
 * elementDetected. A position passes the throttle, is queried on a pool thread, and its answer
 * returns through the application's event loop, where late answers and repeats are dropped. The
 * pool jobs share a QueryState with the service and keep it alive themselves, so a slow query can
 * outlast the service. Apart from this path, the permission methods report whether accessibility
 * is trusted and may ask the user to turn it on.
 */
#include "SmartElementQueryService.h"

#include "AXAccessibilitySnapshotProvider.h"
#include "AXElementInspector.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrentRun>

namespace {

// The C locale keeps the decimal point in log text whatever the user's language.
QString pointText(QPointF p) {
    return QStringLiteral("(%1, %2)").arg(QLocale::c().toString(p.x()), QLocale::c().toString(p.y()));
}
QString elementSizeText(QSizeF s) {
    return QStringLiteral("(%1, %2)")
        .arg(QLocale::c().toString(s.width()), QLocale::c().toString(s.height()));
}
QString elementRectText(QRectF r) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QLocale::c().toString(r.x()), QLocale::c().toString(r.y()), QLocale::c().toString(r.width()),
             QLocale::c().toString(r.height()));
}

// Accessibility queries wait on other applications, which may hang for seconds: they get a pool
// of their own, so that they never hold the shared pool the captures run on.
QThreadPool& accessibilityPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until exit, like the queries it may still run
        // This limit also bounds the queries in flight: when both threads are busy, tryStart in
        // startQuery fails and the position waits.
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("Accessibility queries"));
        return p;
    }();
    return *pool;
}

} // namespace

// Shared by the service and its running jobs. The constructor fills in the three callbacks before
// a job can start; the permission log fields are atomic because two pool threads may run query()
// at once.
struct SmartElementQueryService::QueryState {
    std::shared_ptr<AXSnapshotProviding> provider;
    std::function<bool()> permissionChecker;
    DisplaysProvider displays;
    std::atomic<bool> hasLoggedPermissionDenied{false};
    std::atomic<int> permissionDeniedLogCount{0};

    void logPermissionDeniedOnce() {
        // exchange() returns the previous value, so when two threads are denied at the same moment
        // just one of them logs and counts.
        if (hasLoggedPermissionDenied.exchange(true))
            return;
        ++permissionDeniedLogCount;
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Smart element capture: accessibility not trusted; emitting nil"));
    }

    // Runs on a pool thread.
    std::optional<QRectF> query(QPointF point, std::optional<qint32> pid) {
        // A missing checker counts as permission granted. Each early return below gives an empty
        // result, which startQuery passes on like a rectangle, so a highlight can be cleared when
        // nothing is found.
        if (permissionChecker && !permissionChecker()) {
            logPermissionDeniedOnce();
            return std::nullopt;
        }
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("queryElement(at: ") + pointText(point) +
                                                     QStringLiteral(", pid: ") +
                                                     QString::number(pid.value_or(-1)) + QStringLiteral(")"));
        const auto snapshot = provider->snapshot(point, pid);
        if (!snapshot) {
            logDebug(DiagnosticLogCategory::capture,
                     QStringLiteral("snapshotProvider.snapshot returned nil"));
            return std::nullopt;
        }
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("snapshot returned element: role=") +
                                                     snapshot->role.value_or(QStringLiteral("nil")) +
                                                     QStringLiteral(" size=") +
                                                     elementSizeText(snapshot->size));
        const auto meaningful = AXElementInspector::findMeaningful(*snapshot);
        if (!meaningful) {
            logDebug(DiagnosticLogCategory::capture,
                     QStringLiteral("Smart element capture: no meaningful element after walk"),
                     LogContext{{QStringLiteral("rawRole"), snapshot->role.value_or(QStringLiteral("nil"))},
                                {QStringLiteral("rawSize"), elementSizeText(snapshot->size)}});
            return std::nullopt;
        }
        // The displays are asked for again on each query, on the pool thread, so the provider has
        // to be callable from there.
        const auto flipped = AXElementInspector::screenRect(
            meaningful->rect(), displays ? displays() : std::vector<CaptureDisplay>{});
        if (!flipped) {
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral("Smart element capture: no screen contains AX rect"),
                       LogContext{{QStringLiteral("axRect"), elementRectText(meaningful->rect())}});
            return std::nullopt;
        }
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("Smart element capture: emit"),
                 LogContext{{QStringLiteral("role"), meaningful->role.value_or(QStringLiteral("nil"))},
                            {QStringLiteral("axRect"), elementRectText(meaningful->rect())},
                            {QStringLiteral("flippedRect"), elementRectText(*flipped)}});
        return flipped;
    }
};

namespace {

// The question in place of the system's permission prompt: what turning the desktop's
// accessibility on does, answered once. Shown above a capture overlay when one is up.
void askToTurnOnAccessibility(const std::function<void(bool)>& answered) {
    // The pointer clears itself when the closed box is deleted, so a later call builds a new one.
    // While the box is open, a further call just brings it forward and its own callback is not
    // kept.
    static QPointer<QMessageBox> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, L10n::ScreenCapture::accessibilityPromptTitle(),
                                L10n::ScreenCapture::accessibilityPromptMessage(), QMessageBox::NoButton);
    QPushButton* turnOn =
        box->addButton(L10n::ScreenCapture::accessibilityPromptTurnOn(), QMessageBox::AcceptRole);
    QPushButton* notNow =
        box->addButton(L10n::ScreenCapture::accessibilityPromptNotNow(), QMessageBox::RejectRole);
    box->setDefaultButton(notNow);
    // Escape counts as "not now", so dismissing the box reports false, as does everything but the
    // turn-on button.
    box->setEscapeButton(notNow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    WindowSystem::setWindowLevel(box, WindowSystem::WindowLevel::aboveOverlays,
                                 WindowSystem::WindowFocus::accepts);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, turnOn, answered] { answered(box->clickedButton() == turnOn); });
    open = box;
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

SmartElementQueryService::SmartElementQueryService(std::shared_ptr<AXSnapshotProviding> snapshotProvider,
                                                   std::function<bool()> permissionChecker,
                                                   int debounceMilliseconds, DisplaysProvider displays,
                                                   QObject* parent)
    : QObject(parent), m_state(std::make_shared<QueryState>()) {
    m_state->provider = std::move(snapshotProvider);
    m_state->permissionChecker = std::move(permissionChecker);
    m_state->displays = std::move(displays);
    // Throttle, newest wins: the first position goes at once, later ones within the interval
    // replace each other and the last of them goes when it ends.
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(debounceMilliseconds);
    // With an interval of 25 ms and positions at 0, 10 and 20 ms, the first is queried at once,
    // the second is replaced and the third is queried at 25 ms. The timer restarts only after
    // sending a waiting position; otherwise it goes idle and the next position is sent without
    // delay.
    connect(&m_throttle, &QTimer::timeout, this, [this] {
        if (!m_latest)
            return;
        const auto [point, pid] = *m_latest;
        // Cleared before the query starts, because startQuery stores the position again when no
        // thread is free; clearing it afterwards would lose that retry.
        m_latest.reset();
        startQuery(point, pid);
        m_throttle.start();
    });
}

SmartElementQueryService::~SmartElementQueryService() = default;

SmartElementQueryService& SmartElementQueryService::shared() {
    // Held by a pointer and never deleted, so no destructor runs while other statics are torn down
    // at exit.
    static SmartElementQueryService* instance = [] {
        auto provider = std::make_shared<AXAccessibilitySnapshotProvider>(
            Accessibility::shared(), [] { return ScreenCaptureBackend::shared().displays(); });
        auto* service = new SmartElementQueryService(
            provider, [] { return Accessibility::shared().isTrusted(); }, 25,
            [] { return ScreenCaptureBackend::shared().displays(); });
        service->setPermissionPrompt(
            {&Accessibility::shared(), &UserDefaults::standard(), askToTurnOnAccessibility});
        return service;
    }();
    return *instance;
}

int SmartElementQueryService::permissionDeniedLogCount() const {
    return m_state->permissionDeniedLogCount.load();
}

void SmartElementQueryService::updateLocation(QPointF point, std::optional<qint32> pid) {
    if (m_throttle.isActive()) {
        m_latest = {point, pid};
        return;
    }
    startQuery(point, pid);
    // Started even if startQuery found no free thread: the timeout is what retries the position
    // kept in m_latest.
    m_throttle.start();
}

void SmartElementQueryService::updateMouseLocation(std::optional<qint32> pid) {
    const auto displays = m_state->displays ? m_state->displays() : std::vector<CaptureDisplay>{};
    // Makes the cursor position relative to the first display's top-left corner, with y still
    // growing downward. If that display starts at (1920, 0), a cursor at (2000, 50) becomes (80,
    // 50). With no displays the position is left as it is.
    const QPoint origin = displays.empty() ? QPoint() : displays.front().frame.topLeft();
    updateLocation(QPointF(QCursor::pos() - origin), pid);
}

void SmartElementQueryService::startQuery(QPointF point, std::optional<qint32> pid) {
    // The job takes its own reference to the state and never uses this on the pool thread. The
    // operation number is copied now, so that the answer can be matched against the capture that
    // asked.
    auto state = m_state;
    QPointer<SmartElementQueryService> self(this);
    const quint64 operation = m_operation;
    const bool started = accessibilityPool().tryStart([state, self, point, pid, operation] {
        const auto rect = state->query(point, pid);
        // Posted to the application object because the service may be gone by then; self is tested
        // only once the call has arrived there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, rect, operation] {
                // A late answer belongs to the capture that asked, which may have ended.
                if (self && self->m_operation == operation)
                    self->emitRect(rect);
            },
            Qt::QueuedConnection);
    });
    // Both threads still wait on applications: keep the newest position for the next interval
    // instead of queueing behind them.
    if (!started)
        m_latest = {point, pid};
}

void SmartElementQueryService::emitRect(std::optional<QRectF> rect) {
    // The flag tells "nothing announced yet" from "last announced as empty", so a first empty
    // answer still reaches the listeners.
    if (m_hasEmittedAtLeastOnce && rect == m_lastEmittedRect)
        return;
    m_hasEmittedAtLeastOnce = true;
    m_lastEmittedRect = rect;
    Q_EMIT elementDetected(rect);
}

// Raising the number invalidates the queries already running, which cannot be stopped. Dropping
// the waiting position and stopping the timer lets the next capture's first position go at once.
void SmartElementQueryService::beginOperation() {
    ++m_operation;
    m_latest.reset();
    m_throttle.stop();
}

void SmartElementQueryService::cancelPendingQueries() {
    beginOperation();
    // Forgetting the last rectangle lets the same element be announced again later. The empty
    // result is emitted directly, since emitRect could swallow it as a repeat.
    m_lastEmittedRect.reset();
    Q_EMIT elementDetected(std::nullopt);
}

bool SmartElementQueryService::ensureAccessibilityPermission() {
    return ensurePermission(false);
}

bool SmartElementQueryService::askForAccessibilityPermission() {
    return ensurePermission(true);
}

// Returns true only if trust exists at the time of the call. Both requesting trust and showing the
// question return false, so the caller has to check again later. A stored "turnOn" requests trust
// without asking, a stored "declined" ends here unless askAgainAfterDecline is set, and any other
// value leads to the question.
bool SmartElementQueryService::ensurePermission(bool askAgainAfterDecline) {
    Accessibility& accessibility = m_prompt.accessibility ? *m_prompt.accessibility : Accessibility::shared();
    if (accessibility.isTrusted())
        return true;
    // Leaves before the stored answer is read, so no question is shown and no trust is requested
    // while this variable is set.
    if (qEnvironmentVariableIsSet("XCTestConfigurationFilePath"))
        return false;
    // Without a way to ask, the desktop is left as it is.
    if (!m_prompt.defaults || !m_prompt.ask)
        return false;
    const QString answer = accessibilityAnswerSetting.read(*m_prompt.defaults);
    if (answer == QLatin1String("turnOn")) {
        accessibility.requestTrust();
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Smart element capture: accessibility turned on as agreed"));
        return false;
    }
    if (answer == QLatin1String("declined") && !askAgainAfterDecline) {
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Smart element capture: accessibility declined earlier; left off"));
        return false;
    }
    if (answer == QLatin1String("declined"))
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Smart element capture: accessibility declined earlier; asking again"));
    UserDefaults* defaults = m_prompt.defaults;
    Accessibility* target = &accessibility;
    // The answer can come after this method has returned. The callback holds plain pointers to the
    // defaults and the accessibility object, so both must outlive an open question; it does not
    // use the service itself.
    m_prompt.ask([defaults, target](bool turnOn) {
        accessibilityAnswerSetting.write(*defaults,
                                         turnOn ? QStringLiteral("turnOn") : QStringLiteral("declined"));
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Smart element capture: accessibility answer"),
                LogContext{{QStringLiteral("answer"),
                            turnOn ? QStringLiteral("turnOn") : QStringLiteral("declined")}});
        if (turnOn)
            target->requestTrust();
    });
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Smart element capture: accessibility prompt shown"));
    return false;
}
