#include "ZuriVedizoduvuApp.h"

#include "App/AppQuitWiring.h"
#include "App/AppTeardown.h"
#include "App/EditorDrafts.h"
#include "App/SessionManagement.h"
#include "Platform/Foundation/BackgroundPool.h"
#include "Platform/Foundation/ProcessMemory.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include "AnnotateEditorWiring.h"
#include "App/Launch/CommandLineOptions.h"
#include "App/Launch/LaunchForwarding.h"
#include "App/Launch/LaunchRequest.h"
#include "AppCoordinator.h"
#include "AppDelegate.h"
#include "AppLaunchPolicy.h"
#include "AppStatusBarController.h"
#include "CaptureDeepLinkTargets.h"
#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateCoordinator.h"
#include "Features/Annotate/InlineOutput/CaptureOutputPanelPresenter.h"
#include "Features/Annotate/InlineOutput/ScreenshotPinManager.h"
#include "Features/Annotate/Services/AnnotationSessionPipelineStore.h"
#include "Features/Annotate/State/ScreenshotPresetAutoApplier.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/Capture/OCRLinkPromptManager.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Features/Preferences/QuorDefaultsMigration.h"
#include "Features/Preferences/QuorPreferenceDefaults.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Services/VideoFrameStrip.h"
#include "InlineAreaCaptureModeTargets.h"
#include "InterfaceLanguageFormats.h"
#include "LaunchArguments.h"
#include "LaunchServices.h"
#include "LinuxPlatform.h"
#include "OnboardingWiring.h"
#include "Platform/Appearance/SystemAppearance.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/ScreenCaptureAccess.h"
#include "ProductionLaunchServices.h"
#include "RecordingWiring.h"
#include "ScrollingCaptureWiring.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/AppIdentity/AppIdentityManager.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/PostCaptureCollaborators.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Models/ApplicationSettings.h"
#include "SingleInstance.h"
#include "TrayHostStandIn.h"
#include "UnusedMemoryRelease.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSocketNotifier>
#include <QThreadPool>

#include <QSystemTrayIcon>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The pooled threads that start-up woke (signature check, migration, log cleanup, image scaling)
// would each keep its stack for Qt's default 30 s; the tray idles between captures, and a task
// that finds no thread starts one in microseconds.
void letIdlePooledThreadsEndSoon() {
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
}

QCoro::Task<void> downloadPinnedImage(QImage image, double scale, ImageFormat format) {
    auto download = CaptureDownloadService::shared().download(std::move(image), scale, format,
                                                              CaptureContext{}, UserDefaults::standard());
    co_await download; // the service reports its own failures
}

// What a pinned screenshot's menu reaches: the clipboard, the download, the temporary captures.
ScreenshotPinServices pinnedScreenshotServices() {
    ScreenshotPinServices s;
    s.copyBitmap = [](QImage image, double scale) {
        return ClipboardHelper::shared().copyBitmap(std::move(image), scale);
    };
    s.download = [](QImage image, double scale, ImageFormat format) {
        return downloadPinnedImage(std::move(image), scale, format);
    };
    s.saveForEditing = [](QImage image, double scale) {
        return ScreenCaptureManager::shared().saveProcessedImage(
            std::move(image), CaptureServices::tempCaptureManager().tempCaptureDirectory(), std::nullopt,
            ImageFormat::png(), scale, false, CaptureContext{});
    };
    s.openAnnotation = [](const QUrl& url) { AnnotateManager::shared().openAnnotation(url); };
    s.screenSpace = [] {
        const QScreen* primary = QGuiApplication::primaryScreen();
        return ScreenSpace(primary ? primary->geometry() : QRect());
    };
    return s;
}

int g_signalPipe[2] = {-1, -1};

// What the handler hands the main loop: the signal and the process that sent it.
struct ReceivedSignal {
    int number;
    pid_t sender;
};

void onTerminationSignal(int signal, siginfo_t* info, void*) {
    const ReceivedSignal received{signal, info ? info->si_pid : 0};
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &received, sizeof received);
    // A second signal of the same kind ends the process at once, whatever it is doing.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
}

QString signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    }
    return QString::number(signal);
}

// The sender's command name, so that a quit nobody asked for names who asked: our own id means
// a library of ours raised it (GIO does when its session bus goes away).
QString senderName(pid_t sender) {
    if (sender <= 0)
        return QStringLiteral("unknown");
    if (sender == ::getpid())
        return QStringLiteral("this process");
    QFile comm(QStringLiteral("/proc/%1/comm").arg(sender));
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("gone") : name;
}

// SIGTERM, SIGINT and SIGHUP take the one road out, without its questions: nobody is there to
// answer them.
void installTerminationHandlers(QApplication& app) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        ReceivedSignal received{};
        while (::read(g_signalPipe[0], &received, sizeof received) == sizeof received) {
            logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Termination signal received"),
                    LogContext{{QStringLiteral("signal"), signalName(received.number)},
                               {QStringLiteral("senderPid"), QString::number(received.sender)},
                               {QStringLiteral("sender"), senderName(received.sender)}});
            AppTermination::shared().requestWithoutQuestions(signalName(received.number));
        }
    });
    struct sigaction action {};
    action.sa_sigaction = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

// How long a launch waits for an instance that is still starting to listen: a first start on a
// loaded machine (a session bus to start, a sanitizer build) can take many seconds.
constexpr int startingInstanceWaitMs = 30000;

void waitForProcessExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && ::kill(pid, 0) == 0; waited += 50)
        ::usleep(50 * 1000);
}

// Whether an ordinary window of ours shows; the tray's own window does not count.
bool hasOrdinaryWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ApplicationActivation::isOrdinaryWindow(w, nullptr))
            return true;
    return false;
}

// Whether a window of ours is open: an ordinary one shows, or a capture holds one hidden until it is
// done with the screen (and then shows it back).
bool hasOpenWindows() {
    if (hasOrdinaryWindows())
        return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (WindowHiding::isHeld(w))
            return true;
    return false;
}

// Without a tray host the settings window stands in, by the reopen road, once a host has had a few
// seconds (ZR_TRAY_HOST_WAIT_MS; 0 never stands in: the test desktops, most of which have no tray
// host) and no window of ours is open.
void standInForAMissingTrayHost(QApplication& app, AppDelegate& delegate, const UserDefaults& defaults) {
    bool set = false;
    const int waitMs = qEnvironmentVariableIntValue("ZR_TRAY_HOST_WAIT_MS", &set);
    if ((set && waitMs <= 0) || !ApplicationSettings::showMenuBarIcon.read(defaults) ||
        QSystemTrayIcon::isSystemTrayAvailable())
        return;
    new TrayHostStandIn({[] { return QSystemTrayIcon::isSystemTrayAvailable(); }, hasOpenWindows,
                         [&delegate] { delegate.applicationShouldHandleReopen(); }},
                        set ? waitMs : 3000, &app);
}

// Our windows take the scheme in effect: the desktop's own palette when it matches, a standard
// palette of the forced scheme when it does not.
void applyColorScheme(QApplication& app, const ThemeManager& theme, const QPalette& desktop) {
    const bool wantDark = theme.systemAppearance() == ColorScheme::dark;
    if ((colorSchemeFromPalette(desktop) == ColorScheme::dark) == wantDark) {
        app.setPalette(desktop);
        return;
    }
    QPalette p;
    const QColor window = WindowSurfacePalette::backgroundColor(theme.systemAppearance());
    const QColor text = wantDark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    const QColor base = wantDark ? QColor(42, 42, 42) : QColor(255, 255, 255);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, wantDark ? QColor(150, 150, 150) : QColor(120, 120, 120));
    p.setColor(QPalette::Highlight, desktop.color(QPalette::Highlight));
    p.setColor(QPalette::HighlightedText, Qt::white);
    app.setPalette(p);
}

// ---- The steps of a launch, in the order main takes them ----

// The usage, the version and an unknown option are answered before anything starts; the probe
// answers from a fresh process and must touch nothing: no settings, no logs, no windows.
std::optional<int> answerWithoutStarting(int argc, char** argv) {
    const std::vector<std::string_view> options(argv + 1, argv + argc);
    if (const std::optional<int> status = CommandLineOptions::answer(options))
        return status;
    if (ZuriVedizoduvuApp::hasProbeArgument(argc, argv))
        return ScreenCaptureAccess::preflight() ? 0 : 1;
    return std::nullopt;
}

// A relaunch (after a change of language) waits for the old process to let go of the instance;
// the old process's number, if this is one.
std::optional<qint64> awaitTheProcessRelaunchingUs() {
    const std::optional<qint64> previous =
        AppLanguageManager::relaunchedFromProcess(QProcessEnvironment::systemEnvironment());
    if (previous) {
        waitForProcessExit(static_cast<pid_t>(*previous), 10000);
        // Not handed on to what this process starts.
        qunsetenv(AppLanguageManager::relaunchWaitVariable);
    }
    return previous;
}

LaunchRequest::ParsedArguments parseLaunchArguments(int argc, char** argv) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return LaunchRequest::parseProcessArguments(arguments, QDir::currentPath());
}

// Says on standard error which files were not opened for their names; whether there was one.
bool reportRefusedNames(const LaunchRequest::ParsedArguments& parsed) {
    bool refusedName = false;
    for (const LaunchRequest::IgnoredArgument& ignored : parsed.ignored) {
        if (ignored.reason != LaunchRequest::IgnoredArgument::Reason::undecodableName)
            continue;
        std::fprintf(stderr,
                     "zurivedizoduvu: %s was not opened: its name is not valid UTF-8, which this "
                     "application cannot keep; rename it to open it\n",
                     ignored.value.toUtf8().constData());
        refusedName = true;
    }
    return refusedName;
}

// The election comes before any heavy start-up: the lock beside the socket decides which launch is
// the instance, so a later launch never overtakes one that is still starting. A running instance
// takes this launch's request; the status to end this process with then, none to go on starting.
std::optional<int> handOnToARunningInstance(SingleInstance& instance, const QString& socketPath,
                                            const LaunchRequest::ParsedArguments& parsed, bool refusedName) {
    const SingleInstance::Election claimed = instance.claim();
    if (claimed == SingleInstance::Election::primary)
        return std::nullopt;
    const LaunchRequest& request = parsed.request;
    // A launch that asked only for files refused for their names asks for nothing else (not even a
    // reopen), and fails; the running instance still tells the user, who may not see standard error.
    const bool onlyRefused =
        refusedName && request.urls.isEmpty() && request.files.isEmpty() && request.dockActions.isEmpty();
    // A session manager's restart finds us running already (the autostart came first).
    if (parsed.sessionId && request.isReopen() && claimed == SingleInstance::Election::anotherInstance)
        return 0;
    // The holder is running or still starting, and takes the request once it listens. Without a
    // lock (no runtime folder) only an instance listening already can take it.
    const bool held = claimed == SingleInstance::Election::anotherInstance;
    const LaunchForwarding::Delivery delivery = LaunchForwarding::send(
        socketPath, request, LaunchSocket::answerTimeoutMs, held ? startingInstanceWaitMs : 0);
    // Written before this process ends: its exit would otherwise tear down what the logger's
    // thread is still formatting with (and the line would be lost). A launch that logs nothing
    // starts no logger: handing a request on is a shortcut's whole road.
    if (delivery == LaunchForwarding::Delivery::delivered && !parsed.ignored.isEmpty()) {
        LaunchArguments::logIgnored(parsed.ignored);
        DiagnosticLogger::shared().flush();
    }
    if (const std::optional<int> status = LaunchSocket::exitStatusAfter(delivery))
        return onlyRefused ? 1 : *status;
    if (held) {
        std::fprintf(stderr, "zurivedizoduvu: another instance is starting and did not take the request "
                             "in time\n");
        return 1;
    }
    return std::nullopt;
}

// What the instance settles while only the main thread runs: the memory policy, the settings, the
// language and its formats.
UserDefaults& prepareTheProcess(const LaunchRequest::ParsedArguments& parsed) {
    // Before any thread: the instance holds whole-screen images for a while and then none.
    ProcessMemory::keepLargeBuffersOutOfTheHeap();
    ProcessMemory::shareOneHeapAmongThreads();
    UserDefaults& defaults = UserDefaults::standard();
    ZuriVedizoduvuApp::prepareDefaults(defaults);
    // The language is fixed for the process: pick it while only the main thread runs.
    L10n::setProcessLanguage(AppLanguageManager::launchLanguage());
    applyInterfaceLanguageFormats();
    LaunchArguments::logIgnored(parsed.ignored);
    return defaults;
}

void nameTheApplication() {
    QApplication::setApplicationName(QStringLiteral("zurivedizoduvu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelk Rovozizoro"));
    QApplication::setOrganizationDomain(QStringLiteral("zelk.com"));
    QApplication::setDesktopFileName(QStringLiteral("zurivedizoduvu"));
    QApplication::setApplicationVersion(QStringLiteral(ZR_VERSION));
}

// The process-wide roads every window relies on, wired before the first one opens.
void wireTheProcess(QApplication& app, const std::optional<QString>& sessionId) {
    app.setQuitOnLastWindowClosed(false);
    letIdlePooledThreadsEndSoon(); // before the first task: a waiting thread keeps the timeout it began with
    installTerminationHandlers(app);
    AppIdentityManager::shared().refresh();
    // Rendered images put on the clipboard get their file among the temporary captures.
    ClipboardHelper::setSharedTemporaryCaptureDirectory(
        [] { return CaptureServices::tempCaptureManager().tempCaptureDirectory().toLocalFile(); });
    AnnotateEditorWiring::install();
    WindowSystem::trustOnlyTheServersWindowPositions();
    QuestionStacking::install();
    AppQuitWiring::install();
    EditorDrafts::install();
    // After the drafts, which read the editors: the end of the process would wait for the frame
    // strips still being read and the size estimates still sampling.
    AppTermination::shared().addStep(
        QStringLiteral("frame strips and size estimates"),
        [](const AppTermination::Done& done) {
            VideoFrameStrip::stopEveryExtraction();
            VideoEditorSizeEstimate::stopEveryEstimate();
            done();
        },
        AppTermination::holdTimeoutMs);
    SessionManagement::install(app, sessionId);
    AppLanguageManager::shared().setTerminator([](auto handOver, auto onCancelled) {
        AppTermination::shared().request(
            {QStringLiteral("relaunch"), true, std::move(handOver), std::move(onCancelled)});
    });
    ScreenshotPinManager::setSharedServices(pinnedScreenshotServices());
}

// The coordinator of the captures, made once the launch has passed its gates (the view model
// reaches the database), with the roads it drives.
std::unique_ptr<AppCoordinator> makeCoordinator(UserDefaults& defaults, LinuxPlatform& platform) {
    OnboardingWiring::install(defaults);
    auto coordinator = std::make_unique<AppCoordinator>(defaults, productionLaunchHooks());
    coordinator->setStatusBarController(&AppStatusBarController::shared());
    static AnnotationSessionPipelineStore sessions(AnnotationSessionStore::shared());
    CaptureServices::postCaptureActionHandler().setAnnotationCollaborators(
        &ScreenshotPresetAutoApplier::shared(), &sessions);
    CaptureServices::screenCaptureViewModel().setProcessingIndicator(
        [](bool on) { AppStatusBarController::shared().setProcessing(on); });
    // The area capture's default road: the in-place overlay, for the life of the process.
    auto* inlineTargets = new InlineAreaCaptureModeTargets(CaptureServices::screenCaptureViewModel());
    InlineAreaAnnotateCoordinator::Dependencies inlineDeps;
    inlineDeps.outputTargets = inlineTargets;
    // Both overlays keep the quick-access stack and its pins still while they are up.
    const auto suspendQuickAccess = [] { QuickAccessManager::shared().suspendForCapture(); };
    const auto resumeQuickAccess = [] { QuickAccessManager::shared().resumeAfterCapture(); };
    inlineDeps.suspendQuickAccess = suspendQuickAccess;
    inlineDeps.resumeQuickAccess = resumeQuickAccess;
    AreaSelectionController::setSharedQuickAccessHooks(suspendQuickAccess, resumeQuickAccess);
    auto* inlineCoordinator = new InlineAreaAnnotateCoordinator(inlineDeps, qApp);
    AppTeardown::deleteAtExit(inlineCoordinator);
    // The capture's output panels, link prompt and pins hold windows: they go with the controllers,
    // not after the application object's widget machinery (a crash at every end that showed one).
    AppTeardown::deleteAtExit(&CaptureOutputPanelPresenter::shared());
    AppTeardown::deleteAtExit(&OCRLinkPromptManager::shared());
    AppTeardown::deleteAtExit(&ScreenshotPinManager::shared());
    CaptureServices::screenCaptureViewModel().setInlineAreaAnnotateCoordinator(inlineCoordinator);
    RecordingWiring::install(CaptureServices::screenCaptureViewModel(), platform);
    ScrollingCaptureWiring::install(CaptureServices::screenCaptureViewModel(), platform);
    coordinator->setTargets(std::make_unique<CaptureDeepLinkTargets>(
        CaptureServices::screenCaptureViewModel(), platform.cheatSheetKeyMonitor(),
        platform.historyKeyMonitor(), platform.cloudUploadsKeyMonitor()));
    return coordinator;
}

AppDelegate::Dependencies delegateDependencies(UserDefaults& defaults, LaunchServices& services,
                                               LaunchDialogs& dialogs, LinuxPlatform& platform) {
    return AppDelegate::Dependencies{
        &defaults,
        &services,
        &dialogs,
        [] { return AppLaunchPolicy::current(); },
        [&defaults, &platform] { return makeCoordinator(defaults, platform); },
        [] { AppTermination::shared().requestWithoutQuestions(QStringLiteral("launch gate")); },
        [](bool visible) {
            ApplicationActivation::shared().setActivationPolicy(visible ? ActivationPolicy::regular
                                                                        : ActivationPolicy::accessory);
        },
        hasOrdinaryWindows,
        [] { return QStringLiteral("com.zelk.screenshot"); },
    };
}

// The main loop, then the way out: the delegate's goodbye, the socket, the teardown.
int runUntilTheEnd(QApplication& app, AppDelegate& delegate, SingleInstance& instance) {
    new UnusedMemoryRelease(app);
    // A quit that ended while a launch alert was up ended its loop; the main loop would not end.
    const int status = AppTermination::shared().isEnding() ? 0 : app.exec();
    delegate.applicationWillTerminate();
    instance.stopListening();
    AppTeardown::run();
    // The size estimates were told to stop with the termination's steps, at their next packet; one
    // still encoding would run on while the statics it uses are torn down (its pool is left to the
    // end of the process).
    constexpr int backgroundWorkSettleMs = 500;
    const bool settled = BackgroundPool::pool().waitForDone(backgroundWorkSettleMs);
    // What left the editors was for this run only.
    SharedRenderFolder::sweep();
    if (!settled) {
        logInfo(
            DiagnosticLogCategory::lifecycle,
            QStringLiteral("Background work still running at the end; the process ends without teardown"));
        UserDefaults::standard().synchronize();
        DiagnosticLogger::shared().flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

} // namespace

bool ZuriVedizoduvuApp::hasProbeArgument(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], probeArgument) == 0)
            return true;
    return false;
}

void ZuriVedizoduvuApp::prepareDefaults(UserDefaults& defaults) {
    QuorPreferenceDefaults::registerIn(defaults);
    QuorDefaultsMigration::run(defaults);
    defaults.synchronize();
}

int ZuriVedizoduvuApp::main(int argc, char** argv) {
    // Where this process was started from, before an upgrade can put another file there.
    (void)AppLanguageManager::executablePath();
    if (const std::optional<int> status = answerWithoutStarting(argc, argv))
        return *status;
    const std::optional<qint64> previous = awaitTheProcessRelaunchingUs();
    const LaunchRequest::ParsedArguments parsed = parseLaunchArguments(argc, argv);
    const bool refusedName = reportRefusedNames(parsed);
    const QString socketPath = LaunchForwarding::defaultSocketPath();
    SingleInstance instance(socketPath);
    if (const std::optional<int> status = handOnToARunningInstance(instance, socketPath, parsed, refusedName))
        return *status;
    UserDefaults& defaults = prepareTheProcess(parsed);

    // Decided before the application object exists: Qt cannot start without a display.
    if (!AppLaunchPolicy::current().shouldStartInteractiveApplication()) {
        std::fprintf(stderr, "zurivedizoduvu: no display to start on (is DISPLAY set?)\n");
        DiagnosticLogger::shared().flush();
        return 1;
    }
    nameTheApplication();
    // Qt sees no argument of the launch: its own options are refused above, and a file after "--"
    // named like one ("-reverse") must not be taken for it. Nor does it see the session manager:
    // our own client connects without holding up the start.
    const SessionManagement::QtArguments qtArguments = SessionManagement::qtArguments(argv[0]);
    SessionManagement::holdBackFromQt();
    QApplication app(*qtArguments.argc, qtArguments.argv);
    wireTheProcess(app, parsed.sessionId);

    // The desktop's palette, read before we set one of our own: where the desktop states no scheme,
    // this one's decides, as at the start.
    const QPalette desktopPalette = app.palette();
    const std::unique_ptr<SystemAppearance> systemAppearance =
        LinuxPlatform::makeSystemAppearance(colorSchemeFromPalette(desktopPalette));
    ThemeManager theme(defaults, *systemAppearance);
    ThemeManager::setShared(&theme);
    applyColorScheme(app, theme, desktopPalette);
    QObject::connect(&theme, &ThemeManager::systemAppearanceChanged, &app,
                     [&] { applyColorScheme(app, theme, desktopPalette); });

    const bool isPrimary = instance.listen() == SingleInstance::Election::primary;
    LinuxPlatform& platform = LinuxPlatform::install();
    ProductionLaunchServices services;
    MessageBoxLaunchDialogs dialogs;
    AppDelegate delegate(delegateDependencies(defaults, services, dialogs, platform));
    // Requests that came with this launch wait for the launch like any other early request.
    if (!parsed.request.isReopen())
        delegate.handleLaunchRequest(parsed.request);
    QObject::connect(&instance, &SingleInstance::requestReceived, &app,
                     [&delegate](const LaunchRequest& r) { delegate.handleLaunchRequest(r); });
    // The drafts and the windows wait for the launch's gates: one may ask first.
    delegate.applicationDidFinishLaunching([&app, &delegate, &defaults, previous] {
        EditorDrafts::giveBack();
        if (previous)
            delegate.showSettingsAfterRelaunch();
        standInForAMissingTrayHost(app, delegate, defaults);
    });
    if (!isPrimary)
        logWarning(DiagnosticLogCategory::system, QStringLiteral("Single-instance socket unavailable"),
                   LogContext{{QStringLiteral("path"), socketPath}});
    return runUntilTheEnd(app, delegate, instance);
}
