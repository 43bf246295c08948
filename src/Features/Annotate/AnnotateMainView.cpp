#include "AnnotateMainView.h"

#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateQuickPropertiesBar.h"
#include "Features/Annotate/Components/AnnotateSidebarView.h"
#include "Features/Annotate/Components/AnnotateToolbarView.h"
#include "Features/Annotate/Components/MockupPresetBarInline.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Managers/AnnotateWindowEventRouter.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Services/ColorPaletteStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// `name` finds the row in the widget tree; `heard` is what a screen reader calls it.
QWidget* makeRow(QWidget* parent, const QString& name, const QString& heard, int height) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    row->setAccessibleName(heard);
    row->setFixedHeight(height);
    return row;
}

// A bar fills its row edge to edge.
void fillRow(QWidget* row, QWidget* bar) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
}

} // namespace

AnnotateMainView::AnnotateMainView(AnnotateState& state, AnnotateWindowEventRouter& router,
                                   UserDefaults& defaults, AnnotateShortcutManager& shortcuts,
                                   AnnotateBottomBarView::Environment bottomBar, int quickPropertiesBarHeight,
                                   QWidget* parent)
    : QWidget(parent), m_state(&state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbar =
        makeRow(this, QStringLiteral("annotateToolbar"), L10n::AnnotateUI::toolbarName(), toolbarHeight);
    m_toolbarDivider = makeDivider(this, Qt::Horizontal);
    m_quickProperties = makeRow(this, QStringLiteral("annotateQuickProperties"),
                                L10n::AnnotateUI::quickPropertiesName(), quickPropertiesBarHeight);
    m_quickPropertiesDivider = makeDivider(this, Qt::Horizontal);
    auto* quickProperties = new QHBoxLayout(m_quickProperties);
    quickProperties->setContentsMargins(0, 0, 0, 0);
    quickProperties->addWidget(new AnnotateQuickPropertiesBar(state, m_quickProperties));
    column->addWidget(m_toolbar);
    column->addWidget(m_toolbarDivider);
    column->addWidget(m_quickProperties);
    column->addWidget(m_quickPropertiesDivider);

    auto* work = new QHBoxLayout;
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(0);
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("annotateSidebar"));
    auto* sidebarView =
        new AnnotateSidebarView(state, SidebarDialogs::standard(), SystemWallpaperManager::shared(),
                                ColorPaletteStore::shared(), m_sidebar);
    // Wider where a language's labels need it.
    m_sidebar->setFixedWidth(std::max(sidebarWidth, sidebarView->requiredColumnWidth()));
    fillRow(m_sidebar, sidebarView);
    m_sidebarDivider = makeDivider(this, Qt::Vertical);
    m_canvas = new AnnotateCanvasView(state, this);
    m_canvas->setAccessibleName(L10n::AnnotateUI::canvasName());
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    work->addWidget(m_sidebar);
    work->addWidget(m_sidebarDivider);
    work->addWidget(m_canvas, 1);
    column->addLayout(work, 1);

    column->addWidget(makeDivider(this, Qt::Horizontal));
    // In mockup mode the bottom bar carries the preset strip at its top, above a divider.
    m_mockupPresets = makeRow(this, QStringLiteral("annotateMockupPresets"), L10n::AnnotateUI::presets(),
                              MockupPresetBarInline::barHeight);
    fillRow(m_mockupPresets,
            new MockupPresetBarInline(state.mockup(), DefaultPresets::all(), m_mockupPresets));
    m_mockupPresetsDivider = makeDivider(this, Qt::Horizontal);
    column->addWidget(m_mockupPresets);
    column->addWidget(m_mockupPresetsDivider);
    m_bottomBar = makeRow(this, QStringLiteral("annotateBottomBar"), L10n::AnnotateUI::bottomBarName(),
                          bottomBarHeight);
    column->addWidget(m_bottomBar);

    m_toolbarView = new AnnotateToolbarView(state, defaults, m_toolbar);
    fillRow(m_toolbar, m_toolbarView);
    connect(m_toolbarView, &AnnotateToolbarView::saveRequested, &router,
            &AnnotateWindowEventRouter::annotateSave);
    connect(m_toolbarView, &AnnotateToolbarView::saveAsRequested, &router,
            &AnnotateWindowEventRouter::annotateSaveAs);
    connect(m_toolbarView, &AnnotateToolbarView::addImageRequested, &router,
            &AnnotateWindowEventRouter::annotateAddImage);

    m_bottomBarView =
        new AnnotateBottomBarView(state, defaults, shortcuts, std::move(bottomBar), m_bottomBar);
    fillRow(m_bottomBar, m_bottomBarView);
    AnnotateWindowEventRouter* r = &router;
    connect(m_bottomBarView, &AnnotateBottomBarView::newWindowRequested, r,
            &AnnotateWindowEventRouter::annotateNewWindow);
    connect(m_bottomBarView, &AnnotateBottomBarView::shareRequested, r,
            [r](AnnotateShareAction action) { Q_EMIT r->annotateShare(static_cast<int>(action)); });
    connect(m_bottomBarView, &AnnotateBottomBarView::cloudUploadRequested, r,
            &AnnotateWindowEventRouter::annotateCloudUpload);
    connect(m_bottomBarView, &AnnotateBottomBarView::pinRequested, r,
            &AnnotateWindowEventRouter::annotateTogglePin);
    connect(m_bottomBarView, &AnnotateBottomBarView::copyRequested, r,
            &AnnotateWindowEventRouter::annotateCopyAndClose);
    connect(m_bottomBarView, &AnnotateBottomBarView::deleteRequested, r,
            &AnnotateWindowEventRouter::annotateDeleteImage);
    connect(m_bottomBarView, &AnnotateBottomBarView::dragStarted, r,
            &AnnotateWindowEventRouter::annotateDragStarted);
    connect(m_bottomBarView, &AnnotateBottomBarView::dragEnded, r,
            &AnnotateWindowEventRouter::annotateDragEnded);

    // The window's requests for the canvas.
    connect(&router, &AnnotateWindowEventRouter::annotateZoomIn, m_canvas, &AnnotateCanvasView::zoomIn);
    connect(&router, &AnnotateWindowEventRouter::annotateZoomOut, m_canvas, &AnnotateCanvasView::zoomOut);
    connect(&router, &AnnotateWindowEventRouter::annotateZoomReset, m_canvas, &AnnotateCanvasView::zoomReset);
    connect(&router, &AnnotateWindowEventRouter::annotateScrollZoom, m_canvas,
            &AnnotateCanvasView::scrollZoom);
    connect(&router, &AnnotateWindowEventRouter::annotateMagnifyZoom, m_canvas,
            &AnnotateCanvasView::magnifyZoom);
    connect(&router, &AnnotateWindowEventRouter::annotateSpaceDown, m_canvas, &AnnotateCanvasView::spaceDown);
    connect(&router, &AnnotateWindowEventRouter::annotateSpaceUp, m_canvas, &AnnotateCanvasView::spaceUp);
    connect(&router, &AnnotateWindowEventRouter::annotatePanScroll, m_canvas, &AnnotateCanvasView::panScroll);

    connect(&state.viewport(), &AnnotateViewportState::editorModeChanged, this,
            &AnnotateMainView::updateRows);
    connect(&state.viewport(), &AnnotateViewportState::showSidebarChanged, this,
            &AnnotateMainView::updateRows);
    updateRows();
}

void AnnotateMainView::updateRows() {
    if (!m_state)
        return;
    const bool preview = m_state->viewport().editorMode() == AnnotateState::EditorMode::preview;
    for (QWidget* w :
         {static_cast<QWidget*>(m_toolbar), static_cast<QWidget*>(m_toolbarDivider),
          static_cast<QWidget*>(m_quickProperties), static_cast<QWidget*>(m_quickPropertiesDivider)})
        w->setVisible(!preview);
    const bool sidebar = m_state->viewport().showSidebar() && !preview;
    m_sidebar->setVisible(sidebar);
    m_sidebarDivider->setVisible(sidebar);
    const bool mockup = m_state->viewport().editorMode() == AnnotateState::EditorMode::mockup;
    m_mockupPresets->setVisible(mockup);
    m_mockupPresetsDivider->setVisible(mockup);
}
