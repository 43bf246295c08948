#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Inside `root`, a wheel over a picker, a stepper or a slider scrolls the pane around it until the
// control has the keyboard focus: a person scrolling a long pane would otherwise change every
// setting that passes under the pointer. A click or Tab gives the control the focus, and with it
// the wheel. One rule for every pane, built or built later.
class FocusedControlWheel final : public QObject {
public:
    explicit FocusedControlWheel(QWidget* root);
    ~FocusedControlWheel() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
};
