/*
 * Turns udev's events for video4linux devices into Qt signals. `start` builds the udev context, a
 * filtered monitor and a notifier on its socket; the notifier calls `readEvents`, which drains the
 * socket and emits a signal for each add or remove that names a node. `stop` takes the three down
 * in reverse order and also cleans up after a start that failed halfway.
 */
#include "UdevCameraMonitor.h"

#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>

UdevCameraMonitor::UdevCameraMonitor(QObject* parent) : QObject(parent) {}

UdevCameraMonitor::~UdevCameraMonitor() {
    stop();
}

bool UdevCameraMonitor::start() {
    if (m_monitor)
        return true;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        stop();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UdevCameraMonitor::readEvents);
    return true;
}

void UdevCameraMonitor::stop() {
    // The notifier goes first because it watches a descriptor that the monitor owns and closes
    // with its last reference.
    m_notifier.reset();
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
}

void UdevCameraMonitor::readEvents() {
    // The socket is non-blocking: read until it is empty.
    while (m_monitor) {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device)
            return;
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action && node) {
            const QString path = QString::fromLocal8Bit(node);
            if (std::strcmp(action, "add") == 0) {
                QStringList links;
                for (udev_list_entry* e = udev_device_get_devlinks_list_entry(device); e;
                     e = udev_list_entry_get_next(e))
                    links << QString::fromLocal8Bit(udev_list_entry_get_name(e));
                // `action` and `node` point into the device, so neither may be read after this;
                // the signal uses the copied strings.
                udev_device_unref(device);
                Q_EMIT added(path, links);
                continue;
            }
            if (std::strcmp(action, "remove") == 0) {
                udev_device_unref(device);
                Q_EMIT removed(path);
                continue;
            }
        }
        // Other actions, such as "change", and events without a node end here without a signal.
        udev_device_unref(device);
    }
}
