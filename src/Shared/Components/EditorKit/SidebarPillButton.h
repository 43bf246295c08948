#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// The sidebar's flat rounded buttons (the preset controls, the ratio options): a fill, an outline
// inside the edge, an optional leading symbol, one line of text cut at the end and an optional
// trailing chevron.
class SidebarPillButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarPillButton(QWidget* parent = nullptr);

    struct Look {
        QColor fill;
        QColor border = Qt::transparent;
        double borderWidth = 1;
        QColor text;
        QFont font;
        QString leadingSymbol;
        bool trailingChevron = false;
        bool chevronTurned = false;
        bool centred = false;
        int minimumWidth = 0;
        int minimumHeight = 0;
        double cornerRadius = 6;
        int horizontalPadding = 8;
        int verticalPadding = 7;
        int symbolSide = 11;
        int symbolSpacing = 4;
    };
    void setLook(Look look);
    const Look& look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
};
