/*
 * Decides whether the interactive application may start, from a copy of the environment and a
 * screen count asked for on demand.
 */
#include "AppLaunchPolicy.h"

#include "Platform/ScreenCapture/ScreenCaptureAccess.h"

#include <QProcessEnvironment>

AppLaunchPolicy AppLaunchPolicy::current() {
    AppLaunchPolicy policy;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        policy.environment.insert(key, env.value(key));
    policy.screenCountProvider = [] { return ScreenCaptureAccess::attachedScreenCount(); };
    return policy;
}

bool AppLaunchPolicy::isRunningUnderXCTest() const {
    return environment.contains(QStringLiteral("XCTestConfigurationFilePath"));
}

bool AppLaunchPolicy::allowsInteractiveXCTestHost() const {
    const auto it = environment.constFind(QStringLiteral("ZURIVEDIZODUVU_ALLOW_INTERACTIVE_XCTEST_HOST"));
    // Only the exact text 1 allows it; "true" or an empty value does not.
    return it != environment.constEnd() && *it == QLatin1String("1");
}

bool AppLaunchPolicy::isHeadlessDisplaySession() const {
    // Without a provider the count is taken as 0, so such a policy never lets the application
    // start.
    return (screenCountProvider ? screenCountProvider() : 0) == 0;
}

bool AppLaunchPolicy::shouldStartInteractiveApplication() const {
    if (isRunningUnderXCTest() && !allowsInteractiveXCTestHost())
        return false;
    return !isHeadlessDisplaySession();
}
