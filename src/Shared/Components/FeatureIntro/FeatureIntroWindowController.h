#pragma once

#include "FeatureIntroScreen.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWidget;

// The floating what's-new window of one campaign: 320 × 420, frameless, above other windows, but
// below a window of ours that opens after it and takes the keyboard (the settings, say), which it
// would otherwise cover.
class FeatureIntroWindowController : public QObject {
    Q_OBJECT
public:
    explicit FeatureIntroWindowController(QList<FeatureIntroScreen> screens, QObject* parent = nullptr);
    ~FeatureIntroWindowController() override;

    // Brings the window forward with the keyboard.
    void show();
    void close();
    QWidget* window() const { return m_window; }

Q_SIGNALS:
    void windowWillClose();

private:
    // Lets the window sink among ordinary windows once one of ours that was not on screen when it
    // showed becomes active.
    void yieldToLaterWindows();

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_shownBefore;
};
