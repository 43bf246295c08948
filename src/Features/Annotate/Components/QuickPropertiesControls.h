#pragma once

#include "Services/Annotation/AnnotationToolType.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Extensions/Binding.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

// A control of the quick-properties strip redraws from its bindings when the strip refreshes; it
// keeps no value of its own.
class QuickPropertiesRefreshing {
public:
    virtual ~QuickPropertiesRefreshing() = default;
    virtual void refresh() = 0;
};

// The labelled frame of every strip control: a small secondary label, then the content.
class QuickPropertiesGroup : public QWidget {
    Q_OBJECT
public:
    QuickPropertiesGroup(const QString& title, double spacing, QWidget* content, QWidget* parent = nullptr);
    QString title() const { return m_title->text(); }
    QWidget* content() const { return m_content; }
    void setTitle(const QString& title) { m_title->setText(title); }

private:
    QLabel* m_title;
    QWidget* m_content;
};

// One option of a chooser: a symbol (or a drawn label) on a rounded chip, in the accent colours
// while it is the current value. Drawn at 40 % while disabled.
class QuickPropertiesChip : public QAbstractButton {
    Q_OBJECT
public:
    using LabelPainter = std::function<void(QPainter&, const QRectF& bounds, const QColor& tint)>;

    QuickPropertiesChip(QString symbol, const QString& tooltip, double width, double height = 24,
                        QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(QString symbol);
    void setLabelPainter(LabelPainter painter);
    bool isCurrent() const { return m_isCurrent; }
    void setCurrent(bool current);
    // The auto-redact chip: always the neutral chip, its symbol in a colour of its own.
    void setNeutral(std::optional<QColor> symbolColor);
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    LabelPainter m_labelPainter;
    bool m_isCurrent = false;
    bool m_isNeutral = false;
    std::optional<QColor> m_neutralSymbolColor;
};

// A row of chips 5 points apart; each knows whether it is current and what a click does.
class QuickPropertiesChipRow : public QWidget, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    explicit QuickPropertiesChipRow(QWidget* parent = nullptr);
    QuickPropertiesChip* add(const QString& symbol, const QString& tooltip, double width,
                             std::function<bool()> isCurrent, std::function<void()> onClick);
    // Something other than a chip in the row (a rule).
    void addWidget(QWidget* widget);
    QList<QuickPropertiesChip*> chips() const { return m_chips; }
    void refresh() override;

private:
    QList<QuickPropertiesChip*> m_chips;
    QList<std::function<bool()>> m_isCurrent;
};

// The thin rule between groups: 1 point wide and `height` high in the separator colour.
class QuickPropertiesDivider : public QWidget {
    Q_OBJECT
public:
    explicit QuickPropertiesDivider(int height = 24, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A stepped slider with its symbol and readout. The slider works in step units; whatever it writes
// is rounded to the step and clamped to the range on its way to the binding.
class QuickPropertiesSliderControl : public QuickPropertiesGroup, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    struct Configuration {
        QString title;
        QString symbol;
        double lowerBound = 0;
        double upperBound = 1;
        double step = 1;
        double readoutWidth = 28;
        // The readout of a value; the stroke width's comes from the state.
        std::function<QString(double)> readout;
    };

    QuickPropertiesSliderControl(Configuration configuration, const Binding<double>& value,
                                 double sliderWidth, double groupSpacing,
                                 const std::function<void(bool)>& onEditingChanged = {},
                                 QWidget* parent = nullptr);

    // A slider position as the platform slider reports it, in the value's own units.
    void write(double sliderValue);
    SidebarSlider* slider() const { return m_slider; }
    QString readoutText() const { return m_readout->text(); }
    void setTitleAndSymbol(const QString& title, const QString& symbol);
    void refresh() override;

private:
    Configuration m_configuration;
    Binding<double> m_value;
    QLabel* m_symbol;
    SidebarSlider* m_slider;
    QLabel* m_readout;
    bool m_isUpdating = false;
};

namespace QuickPropertiesReadout {
QString wholePart(double value, const QString& unit);
QString nearest(double value, const QString& unit);
QString percent(double value);
} // namespace QuickPropertiesReadout

// The slider configurations of the strip.
namespace QuickPropertiesSliders {
QuickPropertiesSliderControl::Configuration strokeWidth(std::function<QString()> displayText);
QuickPropertiesSliderControl::Configuration textFontSize();
QuickPropertiesSliderControl::Configuration cornerRadius();
QuickPropertiesSliderControl::Configuration watermarkOpacity();
QuickPropertiesSliderControl::Configuration spotlightOpacity();
QuickPropertiesSliderControl::Configuration watermarkRotation();
} // namespace QuickPropertiesSliders

// The read-only count of selected annotations.
class QuickSelectionInfoControl : public QuickPropertiesGroup, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    QuickSelectionInfoControl(std::function<qsizetype()> count, double groupSpacing,
                              QWidget* parent = nullptr);
    QString countText() const { return m_count->text(); }
    void refresh() override;

private:
    std::function<qsizetype()> m_countOf;
    QLabel* m_count;
};

// The "Style" group of tool buttons; a click activates the button's tool. The row keeps its own
// width, so no button is cut off when it is wider than the frame it is given.
class QuickSelectionStyleControl : public QuickPropertiesGroup, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    QuickSelectionStyleControl(const std::function<AnnotationToolType()>& selectedTool,
                               const QList<AnnotationToolType>& tools, std::function<bool()> isEnabled,
                               double width, double buttonWidth, double groupSpacing,
                               const std::function<void(AnnotationToolType)>& action,
                               QWidget* parent = nullptr);
    QuickPropertiesChipRow* picker() const { return m_picker; }
    void refresh() override;

private:
    QuickPropertiesChipRow* m_picker;
    std::function<bool()> m_isEnabled;
};

// The watermark's one-line text, written through at every edit.
class QuickWatermarkTextControl : public QuickPropertiesGroup, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    QuickWatermarkTextControl(Binding<QString> text, double groupSpacing, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    void refresh() override;

private:
    Binding<QString> m_text;
    QLineEdit* m_field;
};

// A chooser: one or more labelled chip rows, with rules between them where the control asks.
class QuickPropertiesChoiceControl : public QWidget, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    explicit QuickPropertiesChoiceControl(double spacing, QWidget* parent = nullptr);
    QuickPropertiesChipRow* addGroup(const QString& title, double groupSpacing);
    QWidget* addRule(int height, int inset);
    // Runs after the rows on every refresh (a chip that shows or hides, changes its symbol…).
    void addRefresher(std::function<void()> refresher) { m_refreshers << std::move(refresher); }
    QList<QuickPropertiesGroup*> groups() const { return m_groups; }
    QList<QuickPropertiesChip*> chips() const;
    void refresh() override;

private:
    QList<QuickPropertiesGroup*> m_groups;
    QList<QuickPropertiesChipRow*> m_rows;
    QList<std::function<void()>> m_refreshers;
};
