#pragma once

#include "AboutSettingsView.h"

#include <QAbstractButton>
#include <QFont>

class QMenu;
class SoftwareUpdater;
class UserDefaults;
enum class UpdateChannel;

// The button under the settings sidebar: the application's icon and name over the short version.
// In a build that updates itself a capsule names the update channel, a click asks for an update
// check and its menu also switches the channel; elsewhere (the package manager brings updates) it
// offers neither, and a click opens the About pane, as its menu does in both.
class PreferencesSidebarUpdateBadge : public QAbstractButton {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        SoftwareUpdater* updater = nullptr; // none: a build that does not update itself
        AboutUpdateActions actions;
        std::function<void()> showAbout;
        std::optional<QString> shortVersion;
    };
    static Dependencies standard();

    explicit PreferencesSidebarUpdateBadge(Dependencies deps, QWidget* parent = nullptr);

    bool isBeta() const;
    // Whether it offers an update check and a channel: only where the build updates itself.
    bool offersUpdates() const;
    QString versionText() const;
    bool isHovering() const { return m_hovering; }
    // Writes the channel, unless it is the stored text already, and has the file and updater follow.
    void setChannel(UpdateChannel channel);
    // The context menu, made afresh so that its marks follow the stored channel.
    QMenu* makeMenu(QWidget* parent);

    QSize sizeHint() const override;
    // The name as drawn at the present width: whole, in a smaller font if need be.
    QString shownName() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct TextLayout {
        QFont nameFont;
        QRectF name, version, capsule;
        QString capsuleText;
    };
    QRectF faceRect() const;
    TextLayout textLayout() const;

    Dependencies m_deps;
    bool m_hovering = false;
};
