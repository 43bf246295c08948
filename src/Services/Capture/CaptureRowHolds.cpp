#include "CaptureRowHolds.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

namespace CaptureRowHolds {

namespace {

struct Waiting {
    AppTermination::Hold hold;
    quint64 serial = 0;
};

QHash<QString, Waiting>& waiting() {
    static QHash<QString, Waiting> table;
    return table;
}

// The after-capture actions reach the history well within this on a loaded machine.
constexpr int rowArrivesWithinMs = 30000;

} // namespace

AppTermination::Hold forSave() {
    return AppTermination::shared().hold(QStringLiteral("capture save"), quitWaitMs);
}

void written(const QString& path, AppTermination::Hold hold) {
    static quint64 serials = 0;
    const quint64 serial = ++serials;
    waiting().insert(path, Waiting{std::move(hold), serial});
    QTimer::singleShot(rowArrivesWithinMs, QCoreApplication::instance(), [path, serial] {
        const auto it = waiting().constFind(path);
        if (it != waiting().cend() && it->serial == serial)
            waiting().erase(it);
    });
}

void settled(const QString& path) {
    waiting().remove(path);
}

} // namespace CaptureRowHolds
