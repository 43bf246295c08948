#include "ZuriVedizoduvuApp.h"

#include "AppCoordinator.h"
#include "AppDelegate.h"
#include "AppStatusBarController.h"
#include "LaunchServices.h"
#include "AppLaunchPolicy.h"
#include "LaunchRequest.h"
#include "SingleInstance.h"
#include "Features/Preferences/QuorDefaultsMigration.h"
#include "Features/Preferences/QuorPreferenceDefaults.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/ScreenCaptureAccess.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/AppIdentity/AppIdentityManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so the normal quit path runs.
void installTerminationHandlers(QApplication& app) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

bool ZuriVedizoduvuApp::hasProbeArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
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
    // The probe answers from a fresh process and must touch nothing: no settings, no logs, no windows.
    if (hasProbeArgument(argc, argv))
        return ScreenCaptureAccess::preflight() ? 0 : 1;

    UserDefaults& defaults = UserDefaults::standard();
    prepareDefaults(defaults);

    // A running instance takes this launch's request; this process then has nothing left to do.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchRequest request = LaunchRequest::fromArguments(arguments, QDir::currentPath());
    const QString socketPath = SingleInstance::defaultSocketPath();
    if (SingleInstance::forward(socketPath, request))
        return 0;

    // Decided before the application object exists: Qt cannot start without a display.
    if (!AppLaunchPolicy::current().shouldStartInteractiveApplication()) {
        std::fprintf(stderr, "zurivedizoduvu: no display to start on (is DISPLAY set?)\n");
        return 1;
    }

    QApplication::setApplicationName(QStringLiteral("zurivedizoduvu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelk Rovozizoro"));
    QApplication::setOrganizationDomain(QStringLiteral("zelk.com"));
    QApplication::setDesktopFileName(QStringLiteral("zurivedizoduvu"));
    QApplication::setApplicationVersion(QStringLiteral(ZR_VERSION));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    installTerminationHandlers(app);
    AppIdentityManager::shared().refresh();

    SingleInstance instance(socketPath);
    const bool isPrimary = instance.listen();
    // Another instance that started at the same moment and won takes the request.
    if (!isPrimary && SingleInstance::isListening(socketPath))
        return SingleInstance::forward(socketPath, request) ? 0 : 1;

    PassingLaunchServices services;
    MessageBoxLaunchDialogs dialogs;
    AppDelegate delegate(AppDelegate::Dependencies{
        &defaults,
        &services,
        &dialogs,
        [] { return AppLaunchPolicy::current(); },
        [&defaults] {
            auto coordinator = std::make_unique<AppCoordinator>(defaults);
            coordinator->setStatusBarController(&AppStatusBarController::shared());
            return coordinator;
        },
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); },
        [](bool visible) {
            ApplicationActivation::shared().setActivationPolicy(visible ? ActivationPolicy::regular
                                                                        : ActivationPolicy::accessory);
        },
        [] {
            // The tray's own window does not count.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (ApplicationActivation::isOrdinaryWindow(w, nullptr))
                    return true;
            return false;
        },
        [] { return QStringLiteral("com.zelk.screenshot"); },
    });
    // Requests that came with this launch wait for the launch like any other early request.
    if (!request.isReopen())
        delegate.handleLaunchRequest(request);
    QObject::connect(&instance, &SingleInstance::requestReceived, &app,
                     [&delegate](const LaunchRequest& r) { delegate.handleLaunchRequest(r); });
    delegate.applicationDidFinishLaunching();
    if (!isPrimary)
        logWarning(DiagnosticLogCategory::system, QStringLiteral("Single-instance socket unavailable"),
                   LogContext{{QStringLiteral("path"), socketPath}});
    const int status = app.exec();
    delegate.applicationWillTerminate();
    return status;
}
