#pragma once

#include "AboutSettingsView.h"

#include <QAbstractButton>

class QMenu;
class UserDefaults;
enum class UpdateChannel;

// The button under the settings sidebar: the application's icon and name, a capsule naming the
// update channel, and the short version. A click asks for an update check; its menu also switches
// the channel and opens the About pane.
class PreferencesSidebarUpdateBadge : public QAbstractButton {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        AboutUpdateActions actions;
        std::function<void()> showAbout;
        std::optional<QString> shortVersion;
    };
    static Dependencies standard();

    explicit PreferencesSidebarUpdateBadge(Dependencies deps, QWidget* parent = nullptr);

    bool isBeta() const;
    QString versionText() const;
    bool isHovering() const { return m_hovering; }
    // Writes the channel, unless it is the stored text already, and has the file and updater follow.
    void setChannel(UpdateChannel channel);
    // The context menu, made afresh so that its marks follow the stored channel.
    QMenu* makeMenu(QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRectF faceRect() const;

    Dependencies m_deps;
    bool m_hovering = false;
};
