#pragma once

#include "Features/Annotate/Components/AnnotateBottomBarView.h"
#include "Features/Annotate/State/AnnotateState.h"

#include <QPointer>
#include <QWidget>

class AnnotateCanvasView;
class AnnotateToolbarView;
class UserDefaults;
class AnnotateWindowEventRouter;
class QFrame;

// The root view of an editor window: the top toolbar and the quick-properties strip over the work
// area (sidebar and canvas), the bottom bar under it. The bars are rows of fixed height that their
// own views fill, so the canvas keeps its place whatever they show; preview mode keeps only the
// canvas and the bottom bar.
class AnnotateMainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 44;
    static constexpr int bottomBarHeight = AnnotateBottomBarView::barHeight;
    static constexpr int sidebarWidth = 240;

    AnnotateMainView(AnnotateState& state, AnnotateWindowEventRouter& router, UserDefaults& defaults,
                     AnnotateShortcutManager& shortcuts, AnnotateBottomBarView::Environment bottomBar,
                     int quickPropertiesBarHeight, QWidget* parent = nullptr);

    AnnotateCanvasView* canvas() const { return m_canvas; }
    AnnotateToolbarView* toolbarView() const { return m_toolbarView; }
    AnnotateBottomBarView* bottomBarView() const { return m_bottomBarView; }
    // The rows the bars go into.
    QWidget* toolbarRow() const { return m_toolbar; }
    QWidget* quickPropertiesRow() const { return m_quickProperties; }
    QWidget* sidebarRow() const { return m_sidebar; }
    QWidget* bottomBarRow() const { return m_bottomBar; }
    QWidget* mockupPresetsRow() const { return m_mockupPresets; }

private:
    void updateRows();

    QPointer<AnnotateState> m_state;
    QWidget* m_toolbar;
    QFrame* m_toolbarDivider;
    QWidget* m_quickProperties;
    QFrame* m_quickPropertiesDivider;
    QWidget* m_sidebar;
    QFrame* m_sidebarDivider;
    AnnotateCanvasView* m_canvas;
    QWidget* m_mockupPresets;
    QFrame* m_mockupPresetsDivider;
    QWidget* m_bottomBar;
    AnnotateToolbarView* m_toolbarView = nullptr;
    AnnotateBottomBarView* m_bottomBarView = nullptr;
};
