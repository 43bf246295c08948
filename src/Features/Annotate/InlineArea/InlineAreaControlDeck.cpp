/*
 * Builds one row of buttons and ties it to the annotate session in both directions. Clicks go out
 * to the session or its state; the state's change signals come back through refresh, which sets
 * the selected and enabled looks. The buttons therefore hold no truth of their own. The session is
 * kept by reference and must outlive the deck.
 */
#include "InlineAreaControlDeck.h"

#include "InlineAreaAnnotateSession.h"
#include "InlineAreaDragger.h"
#include "InlineAreaToolbarButton.h"
#include "InlineAreaToolbarDivider.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHBoxLayout>
#include <QPainter>

// Adds widgets in the order they appear: grip, drawing tools, divider, effect tools with capture
// actions, divider, commands. The size is fixed from the finished row, so anything added later
// would not widen the deck.
InlineAreaControlDeck::InlineAreaControlDeck(InlineAreaAnnotateSession& session, ColorScheme scheme,
                                             InlineAreaEdge tooltipEdge, QWidget* parent)
    : QWidget(parent), m_session(session), m_dragger(new InlineAreaDragger(scheme, this)) {
    setObjectName(QStringLiteral("InlineAreaControlDeck"));
    auto* row = new QHBoxLayout(this);
    // Half of the height left over by a button, which centres the buttons in the toolbar; the same
    // amount is used at both ends.
    const int padding = int((QuorScreenshotTheme::toolbarHeight - QuorScreenshotTheme::buttonSize) / 2);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(4);
    row->addWidget(m_dragger);
    // The tool is captured by value in the click handler, because this parameter is gone by the
    // time a click arrives.
    auto addTool = [&](AnnotationToolType tool) {
        auto* b =
            new InlineAreaToolbarButton(InlineAreaToolbarItems::icon(tool),
                                        InlineAreaToolbarItems::tooltip(tool), tooltipEdge, scheme, this);
        // Only asks the state to toggle; the button's highlight follows when selectedToolChanged
        // reaches refresh.
        connect(b, &QAbstractButton::clicked, this, [this, tool] { m_session.state().toggleQuorTool(tool); });
        m_toolButtons.insert(tool, b);
        row->addWidget(b);
    };
    auto addAction = [&](InlineAreaToolbarAction action) {
        auto* b =
            new InlineAreaToolbarButton(InlineAreaToolbarItems::icon(action),
                                        InlineAreaToolbarItems::tooltip(action), tooltipEdge, scheme, this);
        connect(b, &QAbstractButton::clicked, this, [this, action] { perform(action); });
        m_actionButtons.append({action, b});
        row->addWidget(b);
    };
    for (auto tool : InlineAreaToolbarItems::drawingTools)
        addTool(tool);
    row->addWidget(new InlineAreaToolbarDivider(scheme, this));
    for (auto tool : InlineAreaToolbarItems::effectTools)
        addTool(tool);
    for (auto action : InlineAreaToolbarItems::captureActions)
        addAction(action);
    row->addWidget(new InlineAreaToolbarDivider(scheme, this));
    for (auto action : InlineAreaToolbarItems::commands)
        addAction(action);
    setFixedSize(row->sizeHint());
    row->activate(); // the tool centres are read before the deck is first shown
    quorPanelChrome(this, QuorScreenshotTheme::panelCornerRadius, scheme);

    AnnotateState& state = m_session.state();
    // Using the deck as receiver ends these connections when it is destroyed, even if the state
    // lives on.
    connect(&state.toolStyle(), &AnnotateToolStyleState::selectedToolChanged, this,
            &InlineAreaControlDeck::refresh);
    connect(&state.history(), &AnnotateUndoState::canUndoChanged, this, &InlineAreaControlDeck::refresh);
    // The signals report changes only, so the starting tool and undo state have to be read once
    // here.
    refresh();
}

// Re-reads the whole state rather than taking it from a signal's arguments, so one slot serves
// both signals and repeated calls do no harm. When the selected tool has no button here, every
// tool button ends up unselected.
void InlineAreaControlDeck::refresh() {
    const AnnotationToolType selected = m_session.state().toolStyle().selectedTool();
    for (auto it = m_toolButtons.cbegin(); it != m_toolButtons.cend(); ++it)
        it.value()->setSelected(it.key() == selected);
    // The undo button exists only if the item lists contain that action, hence the null check.
    if (auto* undo = button(InlineAreaToolbarAction::undo))
        undo->setEnabled(m_session.state().history().canUndo());
}

void InlineAreaControlDeck::setTooltipEdge(InlineAreaEdge edge) {
    // as_const keeps the loop from detaching the shared Qt container, which would copy it.
    for (auto* b : std::as_const(m_toolButtons))
        b->setTooltipEdge(edge);
    for (const auto& [action, b] : std::as_const(m_actionButtons))
        b->setTooltipEdge(edge);
}

// A linear search over the few actions; the result is null for an action that was not added to the
// row.
InlineAreaToolbarButton* InlineAreaControlDeck::button(InlineAreaToolbarAction action) const {
    for (const auto& [a, b] : m_actionButtons)
        if (a == action)
            return b;
    return nullptr;
}

QHash<AnnotationToolType, double> InlineAreaControlDeck::toolCenters() const {
    QHash<AnnotationToolType, double> centers;
    for (auto it = m_toolButtons.cbegin(); it != m_toolButtons.cend(); ++it)
        centers.insert(it.key(), it.value()->geometry().x() + it.value()->width() / 2.0);
    return centers;
}

// Shared by the button clicks and by outside callers. It does not look at whether the matching
// button is enabled.
void InlineAreaControlDeck::perform(InlineAreaToolbarAction action) {
    using A = InlineAreaToolbarAction;
    switch (action) {
    // The braces limit `task` to this case; without them the later labels would jump over its
    // initialisation, which does not compile.
    case A::pin: {
        auto task = m_session.pinToScreen();
        break;
    }
    case A::translate:
        m_session.showTranslate();
        break;
    case A::imageToText:
        m_session.showImageToText();
        break;
    case A::readQRCode:
        m_session.readQRCode();
        break;
    case A::scrollshot:
        m_session.switchToScrollshot();
        break;
    case A::undo:
        m_session.state().history().undo();
        break;
    case A::download: {
        auto task = m_session.download();
        break;
    }
    case A::quit:
        m_session.cancel();
        break;
    case A::save:
        m_session.saveToClipboardAndClose();
        break;
    }
}
