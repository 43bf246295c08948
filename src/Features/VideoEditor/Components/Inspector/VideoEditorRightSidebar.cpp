#include "Features/VideoEditor/Components/Inspector/VideoEditorRightSidebar.h"

#include "Features/VideoEditor/Components/Inspector/ZoomSettingsContent.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Media/MediaFrameReader.h"

#include <QVBoxLayout>
#include <QtConcurrent>

VideoEditorRightSidebar::VideoEditorRightSidebar(VideoEditorState& state, QWidget* parent,
                                                 MediaFrameReader* frameReader)
    : QWidget(parent), m_state(state), m_reader(frameReader),
      m_content(new ZoomSettingsContent(state, {}, this)) {
    setObjectName(QStringLiteral("videoEditorRightSidebar"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
        if (m_readAgain) {
            m_readAgain = false;
            requestStill();
            return;
        }
        const QImage still = m_watcher.result();
        m_showsReadStill = !still.isNull();
        m_content->setPreviewImage(m_showsReadStill ? still : m_handed.value_or(QImage()));
        Q_EMIT stillLoaded();
    });
    connect(&state, &VideoEditorState::selectedZoomIdChanged, this, &VideoEditorRightSidebar::requestStill);
    connect(&state, &VideoEditorState::zoomSegmentsChanged, this, &VideoEditorRightSidebar::requestStill);
}

void VideoEditorRightSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    requestStill();
}

void VideoEditorRightSidebar::setPreviewImage(const std::optional<QImage>& image) {
    m_handed = image;
    if (!m_showsReadStill)
        m_content->setPreviewImage(image.value_or(QImage()));
}

void VideoEditorRightSidebar::requestStill() {
    const auto segment = m_state.selectedZoomSegment();
    if (!segment || !isVisible() || m_state.isGIF())
        return;
    const StillRequest request{segment->id, segment->startTime};
    if (request == m_shown)
        return;
    // One read at a time: the newest request runs when the one in flight returns.
    if (m_watcher.isRunning()) {
        m_readAgain = true;
        return;
    }
    m_shown = request;
    if (m_showsReadStill) {
        m_showsReadStill = false;
        m_content->setPreviewImage(m_handed.value_or(QImage()));
    }
    MediaFrameReader* reader = m_reader ? m_reader : &MediaFrameReader::shared();
    const QString path = m_state.assetURL().toLocalFile();
    m_watcher.setFuture(QtConcurrent::run([reader, path, time = request.time] {
        auto frame = reader->frameAt(path, time, kStillSize);
        return frame ? *frame : QImage();
    }));
}
