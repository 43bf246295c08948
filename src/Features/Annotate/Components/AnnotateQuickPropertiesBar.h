#pragma once

#include "Features/Annotate/Components/QuickPropertiesLayout.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class ColorPaletteStore;
class AnnotateState;
class QuickPropertiesRefreshing;

// The strip under the editor's toolbar: a context chip and the controls of whatever the context
// supports (the selection, else the current tool's defaults). Both densities are built; the
// regular row shows when it fits the width, else the compact one, cut at the trailing edge when
// even that is too wide. Which slots show, react and carry a divider is `quickPropertiesRow`;
// the strip refreshes once per event-loop turn after the state changes and keeps nothing else.
class AnnotateQuickPropertiesBar : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateQuickPropertiesBar(AnnotateState& state, ColorPaletteStore& store,
                                        QWidget* parent = nullptr);
    explicit AnnotateQuickPropertiesBar(AnnotateState& state, QWidget* parent = nullptr);
    ~AnnotateQuickPropertiesBar() override;

    static const QList<QColor>& strokeColors();
    static const QList<QColor>& fillColors();
    static const QList<QColor>& textBackgroundColors();
    static const QList<AnnotationToolType>& selectionStyleTools();
    // The stroke role's title and palette for the strip's tool.
    QString colorTitle() const;
    QList<QColor> strokeColorsForActiveTool() const;

    QuickPropertiesDensity density() const { return m_density; }
    // One density's row: its chip, each slot's content and its leading divider.
    QWidget* row(QuickPropertiesDensity density) const;
    QWidget* contextChip(QuickPropertiesDensity density) const;
    QWidget* slotWidget(QuickPropertiesDensity density, QuickPropertiesSlot slot) const;
    QWidget* dividerWidget(QuickPropertiesDensity density, QuickPropertiesSlot slot) const;
    // The opacity a slot is drawn at: 1, or 0.26 while it does not react.
    double slotOpacity(QuickPropertiesDensity density, QuickPropertiesSlot slot) const;
    // The ideal width of a density's row as it stands.
    int idealWidth(QuickPropertiesDensity density) const;

    // Refreshes now rather than on the next turn of the event loop.
    void refreshNow();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QWidget* chip = nullptr;
        std::array<QWidget*, quickPropertiesSlotCount> slots{};
        std::array<QWidget*, quickPropertiesSlotCount> dividers{};
        QList<QuickPropertiesRefreshing*> controls;
        QList<std::function<void()>> extras;
    };

    Row build(QuickPropertiesDensity density);
    void scheduleRefresh();
    void applyRow(Row& row, const QuickPropertiesRow& model);
    void layoutRows();
    const Row& rowOf(QuickPropertiesDensity density) const {
        return density == QuickPropertiesDensity::regular ? m_regular : m_compact;
    }

    QPointer<AnnotateState> m_state;
    ColorPaletteStore& m_store;
    Row m_regular;
    Row m_compact;
    QuickPropertiesDensity m_density = QuickPropertiesDensity::regular;
    bool m_refreshScheduled = false;
    bool m_isStale = false;
};
