#pragma once

#include "Platform/Camera/CameraSystem.h"
#include "UdevCameraMonitor.h"

#include <QHash>
#include <atomic>
#include <mutex>

// The cameras of the kernel's video interface: the /dev/video* nodes that capture video (a webcam's
// metadata node is skipped), named by their card, identified by their /dev/v4l/by-id link (else bus
// and card). Hot-plug comes from udev while anything listens to the notifications. Main thread.
class V4L2CameraSystem final : public CameraSystem {
    Q_OBJECT
public:
    // `root` stands in for "/" in the paths read (/dev/video*, /dev/v4l/by-id).
    explicit V4L2CameraSystem(QString root = QStringLiteral("/"), QObject* parent = nullptr);
    ~V4L2CameraSystem() override;

    std::vector<CameraDevice> devices() override;
    CameraAuthorization authorization() override;
    std::expected<std::unique_ptr<CameraStream>, CameraError> open(const CameraDevice& device) override;
    // Whether the udev monitor is open: only while something is connected to the notifications
    // (it follows a change on the next turn of the event loop).
    bool isWatchingHotPlug() const { return m_monitor.isRunning(); }

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void scheduleMonitorUpdate();
    void updateMonitor();
    std::optional<CameraDevice> describe(const QString& node, const QStringList& links);
    void nodeAdded(const QString& node, const QStringList& links);
    void nodeRemoved(const QString& node);

    QString m_root;
    UdevCameraMonitor m_monitor;
    std::atomic<bool> m_monitorUpdatePending{false};
    // Every capture node seen, for the removal that names only the node; opens on the capture
    // session's queue add to it too.
    std::mutex m_mutex;
    QHash<QString, QString> m_idByNode;
};
