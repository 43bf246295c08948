#pragma once

#include <QWidget>

// One numbered step of the guide that tells how to turn the desktop's overlapping shortcuts off.
class PreferencesGuideStep : public QWidget {
    Q_OBJECT
public:
    PreferencesGuideStep(const QString& step, const QString& text, QWidget* parent = nullptr);
};
