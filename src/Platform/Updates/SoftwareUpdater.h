#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What the rest of the system expects of a software-update framework. This build carries none
// that fetches anything: the updater keeps its switches and never downloads or runs code.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual void checkForUpdates() = 0;
};

// Keeps the two switches in memory for the settings and the configuration file; checks nothing.
class InertSoftwareUpdater : public SoftwareUpdater {
public:
    bool automaticallyChecksForUpdates() const override { return m_check; }
    void setAutomaticallyChecksForUpdates(bool on) override { m_check = on; }
    bool automaticallyDownloadsUpdates() const override { return m_download; }
    void setAutomaticallyDownloadsUpdates(bool on) override { m_download = on; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override {}

private:
    bool m_check = false;
    bool m_download = false;
};
