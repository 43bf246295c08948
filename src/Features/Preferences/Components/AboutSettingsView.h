#pragma once

#include "Services/Updates/UpdaterManager.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SoftwareUpdater;
class UserDefaults;

// What the About pane and the sidebar badge ask of the rest of the application.
struct AboutUpdateActions {
    // The user asked for an update check (the button, the badge, its menu).
    std::function<void()> checkForUpdates;
    // The stored channel changed: the configuration file follows, and the updater is told.
    std::function<void()> channelChanged;
};

// The About pane: the application's icon and name, its version and build, the update check and
// channel with a warning for beta (or, where the package manager updates the build, a line that
// says so), and a link to the web site.
class AboutSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        SoftwareUpdater* updater = nullptr; // the date of its last check
        AboutUpdateActions actions;
        std::function<void(const QUrl&)> openUrl;
        std::optional<QString> shortVersion;
        std::optional<QString> buildNumber;
        QUrl website;
    };
    static Dependencies standard();
    static AboutUpdateActions standardActions();

    // "Zelk Rovozizoro 2.4 (317)"; a missing part reads "1.0" and "1".
    static QString appVersion(const std::optional<QString>& shortVersion,
                              const std::optional<QString>& build);
    // The build's own version and build number.
    static QString builtShortVersion();
    static QString builtBuildNumber();
    // Every text but exactly "beta" is the stable channel.
    static bool isBeta(const UserDefaults& defaults);

    explicit AboutSettingsView(Dependencies deps, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    // The update controls, null where the build does not update itself.
    QPushButton* checkButton() const { return m_check; }
    QComboBox* channelPicker() const { return m_channel; }
    QWidget* betaWarning() const { return m_betaWarning; }
    QPushButton* websiteLink() const { return m_website; }
    // The version line and the button's tooltip, from the updater's last check.
    void refreshLastCheck();

private:
    // The stored text, "stable" while none is stored.
    QString storedChannel() const;
    void onStoredChannelChanged();
    // The check button beside the version, the channel picker and the beta warning.
    void addUpdateRows(QVBoxLayout* rows, QWidget* versionStack);

    Dependencies m_deps;
    QLabel* m_version = nullptr;
    QPushButton* m_check = nullptr;
    QComboBox* m_channel = nullptr;
    QWidget* m_betaWarning = nullptr;
    QPushButton* m_website = nullptr;
    QString m_shownChannel;
};
