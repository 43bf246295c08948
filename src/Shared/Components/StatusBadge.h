#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

// A small coloured status marker: a pill with a symbol and a short label, or a circle with the
// symbol alone; a spinner may stand in for the symbol. Drawn from its configuration only.
class StatusBadge final : public QWidget {
    Q_OBJECT
public:
    class Style {
    public:
        static Style pill() { return Style(false, 0); }
        static Style circle(double diameter) { return Style(true, diameter); }
        bool isCircle() const { return m_isCircle; }
        double diameter() const { return m_diameter; } // 0 for a pill
        bool operator==(const Style&) const = default;

    private:
        Style(bool isCircle, double diameter) : m_isCircle(isCircle), m_diameter(diameter) {}
        bool m_isCircle;
        double m_diameter;
    };

    struct Configuration {
        QString label;                      // shown in the pill; read by accessibility in both forms
        std::optional<QString> systemImage; // symbol before the label, or in the circle's middle
        QColor tint;                        // symbol, text, fill and outline
        Style style = Style::pill();
        bool showsProgress = false; // a spinner instead of the symbol
        bool operator==(const Configuration&) const = default;
    };

    // Metrics of the pill, in points.
    static constexpr double kHorizontalPadding = 8;
    static constexpr double kVerticalPadding = 4;
    static constexpr double kItemSpacing = 5;
    static constexpr double kCaptionSize = 10; // the caption text styles
    static constexpr double kProgressFrame = 12;
    static constexpr double kMiniSpinnerSide = 16;
    static constexpr double kSpinnerScale = 0.72;

    explicit StatusBadge(Configuration configuration, QWidget* parent = nullptr);
    StatusBadge(const QString& label, std::optional<QString> systemImage, const QColor& tint,
                Style style = Style::pill(), bool showsProgress = false, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    void setConfiguration(Configuration configuration);

    // A badge whose label must be read whole never shrinks below it: the row around it makes room.
    void setKeepsWholeLabel(bool keeps);
    // The label as painted at the current width: shortened with an ellipsis when the pill is narrower
    // than its text.
    QString paintedLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSizeF symbolSlotSize() const;
    QSizeF pillSize() const;
    void paintSymbolSlot(QPainter& painter, const QRectF& slot);
    void paintSpinner(QPainter& painter, const QRectF& frame);
    void updateSpinnerTimer();
    void applyConfiguration();

    Configuration m_configuration;
    QTimer* m_spinnerTimer;
    int m_spinnerPhase = 0;
    bool m_keepsWholeLabel = false;
};
