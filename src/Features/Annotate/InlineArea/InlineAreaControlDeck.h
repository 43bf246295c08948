#pragma once

#include "InlineAreaControlGeometry.h"
#include "InlineAreaToolbarItems.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QHash>
#include <QWidget>

class InlineAreaAnnotateSession;
class InlineAreaDragger;
class InlineAreaToolbarButton;

// The compact toolbar of the in-place capture: the grip, the ten drawing and effect tools, the
// capture actions and the commands. It shows what the session's drawing reports and runs the
// session's operations.
class InlineAreaControlDeck : public QWidget {
    Q_OBJECT
public:
    InlineAreaControlDeck(InlineAreaAnnotateSession& session, ColorScheme scheme, InlineAreaEdge tooltipEdge,
                          QWidget* parent = nullptr);

    void setTooltipEdge(InlineAreaEdge edge);
    InlineAreaDragger* dragger() const { return m_dragger; }
    InlineAreaToolbarButton* button(AnnotationToolType tool) const { return m_toolButtons.value(tool); }
    InlineAreaToolbarButton* button(InlineAreaToolbarAction action) const;
    // The middle of each tool's button in the deck's own coordinates.
    QHash<AnnotationToolType, double> toolCenters() const;
    void perform(InlineAreaToolbarAction action);

private:
    void refresh();

    InlineAreaAnnotateSession& m_session;
    InlineAreaDragger* m_dragger;
    QHash<AnnotationToolType, InlineAreaToolbarButton*> m_toolButtons;
    QList<std::pair<InlineAreaToolbarAction, InlineAreaToolbarButton*>> m_actionButtons;
};
