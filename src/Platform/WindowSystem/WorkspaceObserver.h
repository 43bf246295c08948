#pragma once

#include <QObject>

// Tells, on the main thread, when the desktop switches its active workspace and when the machine
// wakes from sleep: both can leave override-redirect windows stale with some window managers.
class WorkspaceObserver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The observer the application installed; until then one that never signals.
    static WorkspaceObserver& shared();
    static void setShared(WorkspaceObserver* observer);

Q_SIGNALS:
    void activeWorkspaceChanged();
    void systemDidWake();
};
