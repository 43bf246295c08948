#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Space and Return press the focused button of one window, as on any desktop: before the window's
// own shortcuts (Space plays a movie, for one) can take the key, and for buttons drawn by hand as
// for the platform's.
class ButtonKeyPress final : public QObject {
    Q_OBJECT
public:
    explicit ButtonKeyPress(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
