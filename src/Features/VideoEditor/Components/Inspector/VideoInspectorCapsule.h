#pragma once

#include <QColor>
#include <QLabel>

// A text (with an optional leading symbol) on a rounded fill, the export panels' badges and
// capsules. A negative radius makes a capsule.
class VideoInspectorCapsule : public QLabel {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor border = Qt::transparent;
        QColor text;
        QFont font;
        QString symbol;
        QColor symbolColor;
        int horizontalInset = 10;
        int verticalInset = 6;
        double radius = -1;
    };
    explicit VideoInspectorCapsule(Look look, QWidget* parent = nullptr);
    void setLook(Look look);
    const Look& look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
};
