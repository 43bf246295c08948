#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;

// The popover of the preset rates over a speed block: a title and two rows of rate buttons, the
// current rate highlighted in its colour and checked. A panel over the editor's window, whose
// focus ring and button keys it has: it opens with the current rate focused, the arrows move among
// the rates, Return or Space chooses one and leaves it open; Escape, a press elsewhere or the
// keyboard going elsewhere or its window losing the activation closes it.
class SpeedRatePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int pickerWidth = 180;

    // `parent` is the window it shows over.
    SpeedRatePicker(double rate, std::function<void(double)> onSelect, QWidget* parent);

    // Shown at `at` (in the parent's coordinates), the current rate focused.
    void open(QPoint at);

    // "2x" for a whole rate, else up to two significant digits ("0.25x").
    static QString label(double rate);
    bool isCurrent(double rate) const;
    double rate() const { return m_rate; }
    // The document's rate changed (a choice here or an undo).
    void setRate(double rate);
    QAbstractButton* button(double rate) const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double m_rate;
    std::function<void(double)> m_onSelect;
    std::vector<QAbstractButton*> m_buttons;
    QPointer<QWidget> m_returnFocus;
};
