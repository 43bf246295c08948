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
    QToolButton* removeBadge() const { return m_badge; }
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QToolButton* m_badge;
    bool m_isHovering = false;
};
