#pragma once

#include "DefaultWallpaperButton.h"

#include <functional>

class QToolButton;

// A wallpaper the user added: the thumbnail tile with a remove badge over its top-leading corner
// while the pointer is over it. The badge removes and does not choose.
class CustomWallpaperButton : public DefaultWallpaperButton {
    Q_OBJECT
public:
    CustomWallpaperButton(const QUrl& url, bool isSelected, std::function<void()> onRemove,
                          SystemWallpaperManager& manager, QWidget* parent = nullptr);
    // Made at the first hover; none before.
    QToolButton* removeBadge() const { return m_badge; }
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    std::function<void()> m_onRemove;
    QToolButton* m_badge = nullptr;
    bool m_isHovering = false;
};
