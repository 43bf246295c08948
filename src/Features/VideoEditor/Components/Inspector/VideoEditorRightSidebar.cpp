/*
 * Wraps the zoom inspector in a fixed-width column without margins and forwards the preview still
 * to it.
 */
#include "Features/VideoEditor/Components/Inspector/VideoEditorRightSidebar.h"

#include "Features/VideoEditor/Components/Inspector/ZoomSettingsContent.h"

#include <QVBoxLayout>

VideoEditorRightSidebar::VideoEditorRightSidebar(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_content(new ZoomSettingsContent(state, {}, this)) {
    setObjectName(QStringLiteral("videoEditorRightSidebar"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

// No image becomes a null QImage, which the picker paints as a grey fill, so an earlier still is
// cleared as well.
void VideoEditorRightSidebar::setPreviewImage(const std::optional<QImage>& image) {
    m_content->setPreviewImage(image.value_or(QImage()));
}
