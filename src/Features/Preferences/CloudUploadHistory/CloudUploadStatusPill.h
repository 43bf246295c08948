#pragma once

#include <QPushButton>

class AnimatedAmount;

// A status filter pill: a capsule that springs between its plain and its selected look.
class CloudUploadStatusPill : public QPushButton {
    Q_OBJECT
public:
    static constexpr double springResponse = 0.24;
    static constexpr double springDamping = 0.9;

    struct Look {
        QColor text, selectedText, fill, border, selectedBorder, accentTop, accentBottom;
    };

    CloudUploadStatusPill(const QString& title, int minimumWidth, QWidget* parent = nullptr);

    void setLook(const Look& look);
    // Checked at once; the look follows, on the spring when `animated`.
    void select(bool selected, bool animated);
    // 0 plain, 1 selected; a little past 1 while the spring overshoots.
    AnimatedAmount* selection() const { return m_selection; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedAmount* m_selection;
    int m_minimumWidth;
    Look m_look;
};
