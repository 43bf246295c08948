/*
 * Puts the background panel into a fixed-width column that fills the height it is given. The two
 * constructors differ in whether services are passed to the panel; both then call place(), which
 * needs m_background to exist.
 */
#include "VideoEditorLeftSidebar.h"

#include <QVBoxLayout>

#include <algorithm>

VideoEditorLeftSidebar::VideoEditorLeftSidebar(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_background(new VideoBackgroundSidebarView(state, this)) {
    place();
}

VideoEditorLeftSidebar::VideoEditorLeftSidebar(VideoEditorState& state,
                                               VideoBackgroundSidebarView::Services services, QWidget* parent)
    : QWidget(parent), m_background(new VideoBackgroundSidebarView(state, services, this)) {
    place();
}

void VideoEditorLeftSidebar::place() {
    setObjectName(QStringLiteral("VideoEditorLeftSidebar"));
    setFixedWidth(columnWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_background);
}

// Takes the taller of the two hints: 200 from the layout and 900 from the content gives 900.
QSize VideoEditorLeftSidebar::sizeHint() const {
    return {columnWidth,
            std::max(QWidget::sizeHint().height(), m_background->content()->sizeHint().height())};
}
