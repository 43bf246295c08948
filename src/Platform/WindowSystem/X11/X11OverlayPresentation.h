#pragma once

#include "Platform/WindowSystem/OverlayPresentation.h"

// Reads map states and the root's stacking order on the application's X connection.
class X11OverlayPresentation : public OverlayPresentation {
public:
    std::optional<Observation> observe(QWidget* window, const QList<QWidget*>& ownWindows) override;
    std::optional<QSet<qint64>> onScreenWindowNumbers() override;
    void reassert(QWidget* window) override;
};
