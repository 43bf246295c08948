#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The compact card of the export panels: a row of tab buttons, each with its summary, and a size
// column on the right; a pressed tab opens its card above the row, pressed again closes it. Which
// tab is open is the panel's only state, none at first.
class VideoInspectorTabPanel : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        int inset;            // around the whole card
        int spacing;          // between the open card and the row, and along the row
        int tabVerticalInset; // of the tab buttons
        int cardInset;        // of the open card
        int cardSpacing;      // between its header and content
        int minimumGap;       // before the size column
    };
    struct Tab {
        QString title;
        QString icon;
        std::function<QString()> summary;
        QWidget* content;
    };

    std::optional<int> expandedTab() const { return m_expanded; }
    // Opens the tab, or closes it when it is open.
    void toggleTab(int index);
    QList<QAbstractButton*> tabButtons() const;
    QWidget* expandedCard() const { return m_card; }
    QLabel* cardSummary() const { return m_cardSummary; }

protected:
    VideoInspectorTabPanel(Metrics metrics, QWidget* parent);
    void addTab(Tab tab);
    void setFileSizeColumn(QWidget* column);
    // The summaries read again.
    void refreshTabs();
    void paintEvent(QPaintEvent*) override;

private:
    Metrics m_metrics;
    std::vector<Tab> m_tabs;
    std::optional<int> m_expanded;
    QHBoxLayout* m_row;
    QWidget* m_card;
    QLabel* m_cardIcon;
    QLabel* m_cardTitle;
    QLabel* m_cardSummary;
    QStackedWidget* m_contents;
    QList<QAbstractButton*> m_buttons;
};

// A tab of the panel: its symbol, title over summary, and the chevron (down while open).
class VideoInspectorTabButton : public QAbstractButton {
    Q_OBJECT
public:
    VideoInspectorTabButton(const QString& title, QString icon, int verticalInset, QWidget* parent = nullptr);
    void setSummary(const QString& summary);
    QString summary() const { return m_summary; }
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QString chevronSymbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QString m_summary;
    int m_verticalInset;
    bool m_open = false;
};
