#pragma once

#include <QMap>
#include <QString>
#include <functional>

// Whether this launch may start the interactive application at all.
struct AppLaunchPolicy {
    QMap<QString, QString> environment;
    std::function<int()> screenCountProvider;

    // The process environment and the X server's monitor count.
    static AppLaunchPolicy current();

    bool isRunningUnderXCTest() const;
    bool isHeadlessDisplaySession() const;
    bool shouldStartInteractiveApplication() const;

private:
    bool allowsInteractiveXCTestHost() const;
};
