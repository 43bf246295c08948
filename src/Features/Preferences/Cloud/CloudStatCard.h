#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// One statistic of the usage sections: a symbol beside a small label over its value. The card
// draws no background; `grid` lays several out in equal columns.
class CloudStatCard : public QWidget {
    Q_OBJECT
public:
    CloudStatCard(const QString& icon, const QString& label, const QString& value, QWidget* parent = nullptr);

    struct Content {
        QString icon;
        QString label;
        QString value;
    };
    // The cards in rows of `columns` equal, flexible columns, 8 points apart both ways.
    static QWidget* grid(const QList<Content>& cards, int columns);

    QString label() const;
    QString value() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();

    QString m_iconName;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
};
