#pragma once

#include <QWidget>

// The vertical separator between groups of toolbar buttons: a 1 x 20 point line in the separator
// colour with 4 points of space on either side.
class ToolbarDivider final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineWidth = 1;
    static constexpr int kHeight = 20;
    static constexpr int kSideSpace = 4;

    explicit ToolbarDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
