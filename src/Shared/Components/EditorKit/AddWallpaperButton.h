#pragma once

#include <QAbstractButton>

// The tile that adds a wallpaper: a plus on the dashed add-tile look.
class AddWallpaperButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AddWallpaperButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
