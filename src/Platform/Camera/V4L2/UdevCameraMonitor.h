#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Video device nodes coming and going, from udev's monitor (after its rules ran, so the device's
// links exist), read on the main loop.
class UdevCameraMonitor : public QObject {
    Q_OBJECT
public:
    explicit UdevCameraMonitor(QObject* parent = nullptr);
    ~UdevCameraMonitor() override;

    bool start();
    void stop();
    bool isRunning() const { return m_monitor != nullptr; }

Q_SIGNALS:
    void added(const QString& node, const QStringList& links);
    void removed(const QString& node);

private:
    void readEvents();

    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
