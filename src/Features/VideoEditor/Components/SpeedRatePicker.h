#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;

// The popover of the preset rates over a speed block: a title and two rows of rate buttons, the
// current rate highlighted in its colour. Choosing a rate leaves it open; it closes when the user
// clicks elsewhere (a popup window).
class SpeedRatePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int pickerWidth = 180;

    SpeedRatePicker(double rate, std::function<void(double)> onSelect, QWidget* parent = nullptr);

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

private:
    double m_rate;
    std::function<void(double)> m_onSelect;
    std::vector<QAbstractButton*> m_buttons;
};
