/*
 * Picks the user from the command line and writes that user's state into the defaults under a
 * home, which has to happen before an instance starts there. seedHome opens the file, lets seed
 * fill it and synchronizes it; printHeader then puts the user and the machine's load above the
 * results.
 */
#include "BenchUser.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Components/FeatureIntro/FeatureIntroCampaign.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace BenchUser {

// Compacts argv in place, keeping the order: {bench, --first-launch, /tmp/h} becomes {bench,
// /tmp/h} with argc 2. argv[0] is never examined.
User takeFromArguments(int& argc, char** argv) {
    User user = User::returning;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-launch") == 0)
            user = User::firstLaunch;
        else
            argv[kept++] = argv[i];
    }
    // Later parsers see only the kept arguments, and argv[argc] stays null as C and C++ promise.
    argc = kept;
    argv[argc] = nullptr;
    return user;
}

QString defaultsPath(const QString& home) {
    return home + QStringLiteral("/.config/com.zelk.screenshot/defaults.json");
}

namespace {

// The campaigns the application ships, from the same bundled document it reads.
QStringList shippedCampaignIds() {
    // Stays empty when the document can't be read or decoded, in which case seed marks no campaign
    // as seen.
    QStringList ids;
    const auto bytes = FeatureIntroManager::readBundledDocument();
    if (!bytes)
        return ids;
    const auto root = FeatureIntroRootConfig::decode(*bytes);
    if (!root)
        return ids;
    for (const FeatureIntroCampaign& campaign : root->campaigns)
        ids << campaign.id;
    return ids;
}

} // namespace

void seed(UserDefaults& defaults, User user) {
    if (user == User::firstLaunch)
        return;
    defaults.set(QStringLiteral("onboardingCompleted"), true);
    defaults.set(QStringLiteral("splashSkipped"), true);
    defaults.set(FeatureIntroTracker::storageKey, shippedCampaignIds());
}

void seedHome(const QString& home, User user) {
    UserDefaults defaults(defaultsPath(home));
    seed(defaults, user);
    defaults.synchronize();
}

QString describe(User user) {
    return user == User::returning
               ? QStringLiteral("returning user (onboarding done, splash skipped, shipped campaigns seen)")
               : QStringLiteral("first launch (empty home: welcome panel and What's New card shown)");
}

QString load() {
    QFile f(QStringLiteral("/proc/loadavg"));
    // The first three fields only: "0.52 0.58 0.59 1/467 1234" gives "0.52 0.58 0.59".
    const QString averages = f.open(QIODevice::ReadOnly)
                                 ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                 : QStringLiteral("unknown");
    return QStringLiteral("%1 (1, 5, 15 min) on %2 cores").arg(averages).arg(QThread::idealThreadCount());
}

void printHeader(User user) {
    std::printf("== user: %s\n== load: %s\n", qPrintable(describe(user)), qPrintable(load()));
    // Piped stdout is buffered, so without the flush the header could land after a child process's
    // output.
    std::fflush(stdout);
}

} // namespace BenchUser
