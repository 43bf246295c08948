/*
 * Declares the update channels and the manager that joins the stored channel, the owned updater
 * and the updater's events. The manager refers to the defaults and owns the updater, and shared()
 * hands out the one instance for the whole process.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/Foundation/Setting.h"
#include "Platform/Updates/SoftwareUpdater.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class UserDefaults;

enum class UpdateChannel { stable, beta };
// These strings are the values kept under channelSetting, so changing one orphans the choices
// already stored.
QString toRaw(UpdateChannel channel);
template <> struct EnumCases<UpdateChannel> {
    static constexpr std::array all{UpdateChannel::stable, UpdateChannel::beta};
};

// The one contact with the software-update framework. The updater is created and never started.
class UpdaterManager {
public:
    // "stable" or "beta".
    static constexpr Setting<QString> channelSetting{"updates.channel", "stable"};

    // The defaults are kept by reference and must outlive the manager; the updater is taken over
    // and must not be null, since updater() dereferences it unchecked.
    UpdaterManager(UserDefaults& defaults, std::unique_ptr<SoftwareUpdater> updater);
    static UpdaterManager& shared();

    SoftwareUpdater& updater() { return *m_updater; }
    UpdateChannel channel() const;
    void checkForUpdates();

    // The framework's delegate questions and events.
    QSet<QString> allowedChannels();
    void didLoadAppcast(int itemCount);
    void didFindValidUpdate(const QString& displayVersion, const QString& version);
    void didNotFindUpdate(const QString& description, qint64 code, const QString& domain);
    void didDownloadUpdate(const QString& displayVersion);
    void willInstallUpdate(const QString& displayVersion);
    void didAbortWithError(const QString& description, qint64 code, const QString& domain,
                           const QString& info);

private:
    UserDefaults& m_defaults;
    std::unique_ptr<SoftwareUpdater> m_updater;
};
