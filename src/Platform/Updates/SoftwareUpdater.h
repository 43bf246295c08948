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
    // Whether this build fetches and installs its own updates; where it does not, the system's
    // package manager brings them and the settings offer no switch for them.
    virtual bool updatesItself() const = 0;
};

class UserDefaults;

// Keeps the two switches in the defaults domain for the settings and the configuration file,
// with the values of a fresh installation; checks nothing.
class InertSoftwareUpdater : public SoftwareUpdater {
public:
    static inline const QString automaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");
    static inline const QString automaticDownloadsKey = QStringLiteral("SUAutomaticallyUpdate");

    explicit InertSoftwareUpdater(UserDefaults& defaults) : m_defaults(defaults) {}

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override {}
    bool updatesItself() const override { return false; }

private:
    UserDefaults& m_defaults;
};
