/*
 * Fills a widget with one frameless scroll area and returns it still empty.
 */
#include "Features/VideoEditor/Components/InspectorScrollArea.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace InspectorScrollArea {

QScrollArea* fill(QWidget* owner) {
    // The owner must have no layout yet, since Qt refuses a second one.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    return scroll;
}

} // namespace InspectorScrollArea
