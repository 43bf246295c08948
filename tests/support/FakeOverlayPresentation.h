#pragma once

#include "Platform/WindowSystem/OverlayPresentation.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

// A window system whose overlays can be made to look unmapped or covered; records reasserts.
class FakeOverlayPresentation : public OverlayPresentation {
public:
    QSet<QWidget*> unmapped, covered;
    QHash<QWidget*, QRect> frames; // root frames; the widget's geometry otherwise
    bool listUnknown = false;
    bool reassertHeals = true; // false: a covered or unmapped window stays so until it is recreated
    int reasserts = 0;

    std::optional<Observation> observe(QWidget* window, const QList<QWidget*>&) override {
        return Observation{!unmapped.contains(window), covered.contains(window),
                           frames.value(window, window->geometry())};
    }
    std::optional<QSet<qint64>> onScreenWindowNumbers() override {
        if (listUnknown)
            return std::nullopt;
        QSet<qint64> ids;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !unmapped.contains(w))
                ids.insert(qint64(w->internalWinId()));
        return ids;
    }
    void reassert(QWidget* window) override {
        ++reasserts;
        if (!reassertHeals)
            return;
        unmapped.remove(window);
        covered.remove(window);
    }
};
