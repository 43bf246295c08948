#pragma once

#include "FeatureIntroScreen.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWidget;

// The floating what's-new window of one campaign: 320 × 420, frameless, above other windows.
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
    QPointer<QWidget> m_window;
};
