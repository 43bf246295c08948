#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QLabel;

// A text-and-symbol button of the selection bar; its text is its accessible name.
class HistorySelectionControlButton : public QAbstractButton {
public:
    HistorySelectionControlButton(const QString& title, const QString& symbol, bool destructive,
                                  QWidget* parent);
    double scale = 1;
    bool dark = false;
    double naturalWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    bool m_destructive;
};

// The bar floating over the grid's bottom while anything is selected: the count, then Select All
// (while not all are selected), Clear and Delete.
class HistorySelectionBarWidget : public QWidget {
public:
    explicit HistorySelectionBarWidget(QWidget* parent);
    QLabel* count;
    HistorySelectionControlButton* selectAll;
    HistorySelectionControlButton* clear;
    HistorySelectionControlButton* remove;
    double scale = 1;
    bool dark = false;
    bool translucent = false;
    static constexpr double barHeight = 32, padX = 14, spacing = 10, shadowRoom = 12;

    void setState(int selected, bool showsSelectAll);
    // The bar's width in points, at its natural size.
    double naturalWidth() const;
    // Lays the children out in the bar's capsule, which sits `shadowRoom` in from every edge.
    void layoutItems();

protected:
    void paintEvent(QPaintEvent*) override;
};
