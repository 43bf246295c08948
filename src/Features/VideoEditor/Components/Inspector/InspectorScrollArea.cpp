#include "Features/VideoEditor/Components/Inspector/InspectorScrollArea.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace InspectorScrollArea {

QScrollArea* fill(QWidget* owner) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No stop of Tab of its own: Tab walks its controls, and the area scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    return scroll;
}

} // namespace InspectorScrollArea
