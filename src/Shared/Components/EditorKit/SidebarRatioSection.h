#pragma once

#include "Shared/Models/AspectRatioOption.h"

#include <QWidget>

#include <optional>

class AspectRatioOptionButton;
class QAbstractButton;
class QButtonGroup;
class SidebarTileGrid;

// The sidebars' "Background Ratio" section: the orientation picker in the header and a button
// for each canvas ratio in three columns, labelled in the orientation shown.
class SidebarRatioSection : public QWidget {
    Q_OBJECT
public:
    explicit SidebarRatioSection(QWidget* parent = nullptr);
    void set(std::optional<AspectRatioOption> selected, AspectRatioOrientation orientation);
    QList<AspectRatioOptionButton*> ratioButtons() const;
    QList<QAbstractButton*> orientationButtons() const;

Q_SIGNALS:
    void ratioChosen(AspectRatioOption option);
    void orientationChosen(AspectRatioOrientation orientation);

private:
    QButtonGroup* m_orientationGroup;
    SidebarTileGrid* m_grid;
};
