/*
 * Assembles the editor window's contents for one open document and starts loading it when first
 * shown. The file's suffix picks one of two layouts at construction: the full video workspace, or
 * a preview with resize settings for a GIF. The parts all work on the same VideoEditorState; this
 * view connects its signals to the sidebars, the inspector's preview image and the shortcuts.
 * Saving and cancelling go out through the owner's callbacks, while stopping an export and the end
 * of loading are signals.
 */
#include "VideoEditorMainView.h"

#include "Features/VideoEditor/Components/Export/ExportProgressOverlay.h"
#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Features/VideoEditor/Components/Export/VideoEditorGIFSettingsPanel.h"
#include "Features/VideoEditor/Components/Export/VideoExportSettingsPanel.h"
#include "Features/VideoEditor/Components/Inspector/SidebarSlide.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorLeftSidebar.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorRightSidebar.h"
#include "Features/VideoEditor/Components/Timeline/VideoTimelineView.h"
#include "Features/VideoEditor/Components/Transport/AnimatedGIFView.h"
#include "Features/VideoEditor/Components/Transport/VideoControlsView.h"
#include "Features/VideoEditor/Components/Transport/VideoEditorToolbarView.h"
#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Services/Appearance/ThemeManager.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFrame>
#include <QKeySequence>
#include <QShortcut>
#include <QShowEvent>
#include <cmath>

namespace {

// The line takes its colour from the palette role, so it follows a change of palette without
// further code.
QFrame* divider(QWidget* parent, QFrame::Shape shape = QFrame::HLine) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// `child` inside margins of its own, so that whatever view fills a slot keeps the layout's insets.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(child);
    // Copied once, so the box stretches or stays fixed as its child would. A policy set on the
    // child afterwards does not reach the box.
    box->setSizePolicy(child->sizePolicy());
    return box;
}

} // namespace

// Both callbacks are called without a test, so the owner must pass ones that are not empty. The
// layout choice is made here once and stays for the view's lifetime.
VideoEditorMainView::VideoEditorMainView(VideoEditorState& state, QString primaryActionTitle,
                                         std::function<void()> onSave, std::function<void()> onCancel,
                                         QWidget* parent)
    : QWidget(parent), m_state(state), m_primaryActionTitle(std::move(primaryActionTitle)),
      m_onSave(std::move(onSave)), m_onCancel(std::move(onCancel)), m_isGIF(isGIFLayout(state.sourceURL())) {
    setObjectName(QStringLiteral("videoEditorMainView"));

    // Made in reading order, which is the order Tab walks: toolbar, content, bottom bar.
    m_toolbar = new VideoEditorToolbarView(m_state, this);
    QWidget* content = m_isGIF ? buildGIFContent() : buildVideoContent();

    auto* bottomBar = new VideoEditorBottomBar(m_state, m_primaryActionTitle, this);
    m_bottomBar = bottomBar;
    connect(bottomBar, &VideoEditorBottomBar::cancelRequested, this, [this] { m_onCancel(); });
    connect(bottomBar, &VideoEditorBottomBar::primaryActionRequested, this, [this] { m_onSave(); });
    // Passes a request made on this view on to the bottom bar, so that callers need not know the
    // bar.
    connect(this, &VideoEditorMainView::cloudUploadRequested, bottomBar,
            &VideoEditorBottomBar::requestCloudUpload);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_toolbar);
    root->addWidget(divider(this));
    root->addWidget(content, 1);
    root->addWidget(m_bottomBar);

    // Shows itself over the whole view while the document exports and follows the view's size.
    auto* overlay = new ExportProgressOverlay(m_state, this);
    // The overlay is made after this view's other child widgets, which is what stacks it above
    // them; it is in no layout.
    overlay->setCancellable(!m_isGIF); // a GIF's resize runs to its end
    connect(overlay, &ExportProgressOverlay::cancelRequested, this,
            &VideoEditorMainView::exportCancelRequested);

    // Z and Delete act on the video's zooms only; a text field with the focus claims them first.
    if (!m_isGIF) {
        m_addZoom = new QShortcut(QKeySequence(Qt::Key_Z), this);
        m_addZoom->setContext(Qt::WindowShortcut);
        connect(m_addZoom, &QShortcut::activated, this, &VideoEditorMainView::addZoomAtPlayhead);
        m_removeZoom = new QShortcut(this);
        m_removeZoom->setKeys({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
        m_removeZoom->setContext(Qt::WindowShortcut);
        connect(m_removeZoom, &QShortcut::activated, this, &VideoEditorMainView::removeSelectedBlock);
        // Disabled while no block is selected, so that Delete and Backspace are not taken from
        // other widgets for nothing. Zoom and speed selections have separate signals and either
        // can change the last selected block, so both are connected; the call below sets the
        // starting state.
        const auto syncRemove = [this] { m_removeZoom->setEnabled(m_state.lastSelectedBlock().has_value()); };
        connect(&m_state, &VideoEditorState::selectedZoomIdChanged, this, syncRemove);
        connect(&m_state, &VideoEditorState::selectedSpeedIdChanged, this, syncRemove);
        syncRemove();
    }
}

VideoEditorMainView::~VideoEditorMainView() = default;

// The six parts are made first, in Tab order, and placed afterwards, so the layout code further
// down can be rearranged without changing where Tab goes.
QWidget* VideoEditorMainView::buildVideoContent() {
    const WindowSpacingConfiguration spacing;
    const int h = int(spacing.contentHPadding);

    m_leftSidebar = new VideoEditorLeftSidebar(m_state, this);

    m_player = new ZoomableVideoPlayerSection(m_state, this);

    m_controls = new VideoControlsView(m_state, this);

    m_rightSidebar = new VideoEditorRightSidebar(m_state, this);

    m_timeline = new VideoTimelineView(m_state, this);

    m_exportSettings = new VideoExportSettingsPanel(m_state, this);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* workspace = new QHBoxLayout;
    workspace->setSpacing(0);
    // The whole height each: the background view and the inspector scroll themselves.
    m_leftSlide = new SidebarSlide(m_leftSidebar, SidebarSlide::Edge::leading, content);
    m_rightSlide = new SidebarSlide(m_rightSidebar, SidebarSlide::Edge::trailing, content);
    workspace->addWidget(m_leftSlide);
    auto* player = new QVBoxLayout;
    player->setSpacing(0);
    m_player->setMinimumHeight(200);
    m_player->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The player takes the spare height of its column, and the column the spare width between the
    // sidebars; the controls keep their own height.
    player->addWidget(m_player, 1);
    player->addWidget(padded(m_controls, h, 8, h, 4, content));
    workspace->addLayout(player, 1);
    workspace->addWidget(m_rightSlide);
    column->addLayout(workspace, 1);
    column->addWidget(divider(content));
    column->addWidget(padded(m_timeline, h, int(spacing.contentTopPadding), h, 0, content));
    column->addWidget(padded(m_exportSettings, h, 8, h, int(spacing.contentBottomPadding), content));

    connect(&m_state, &VideoEditorState::isLeftSidebarVisibleChanged, this,
            &VideoEditorMainView::syncSidebars);
    connect(&m_state, &VideoEditorState::isRightSidebarVisibleChanged, this,
            &VideoEditorMainView::syncSidebars);
    // The signals report only changes, so the sidebars' starting state has to be read once here.
    m_leftSlide->setShown(m_state.isLeftSidebarVisible(), false);
    m_rightSlide->setShown(m_state.isRightSidebarVisible(), false);
    // Recomputed when the document changes, not as the playhead moves.
    for (auto signal : {&VideoEditorState::frameThumbnailsChanged, &VideoEditorState::durationChanged,
                        &VideoEditorState::zoomSegmentsChanged, &VideoEditorState::selectedZoomIdChanged,
                        &VideoEditorState::isRightSidebarVisibleChanged})
        connect(&m_state, signal, this, &VideoEditorMainView::handPreviewImage);
    // Covers what the document already holds. While there are no thumbnails this hands over no
    // image, and frameThumbnailsChanged brings one later.
    handPreviewImage();
    return content;
}

// Makes no timeline, sidebars or playback controls. Code that runs for both layouts must therefore
// test those pointers, as showEvent does with the timeline; syncSidebars does without a test
// because only the video layout connects it.
QWidget* VideoEditorMainView::buildGIFContent() {
    const WindowSpacingConfiguration spacing;
    const int h = int(spacing.contentHPadding);

    m_gifView = new AnimatedGIFView(m_state.sourceURL(), this);

    m_gifSettings = new VideoEditorGIFSettingsPanel(m_state, this);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_gifView->setMinimumHeight(200);
    auto* preview = padded(m_gifView, 0, int(spacing.contentTopPadding), 0, 12, content);
    // Replaces the policy copied from the GIF view, so that the preview box takes all the height
    // the settings leave.
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(preview, 1);
    column->addWidget(divider(content));
    column->addWidget(padded(m_gifSettings, h, 8, h, 12, content));
    return content;
}

// Goes by the name alone, in any letter case, and never opens the file: "clip.GIF" gets the GIF
// layout, "clip.mp4" the video one.
bool VideoEditorMainView::isGIFLayout(const QUrl& sourceURL) {
    return QFileInfo(sourceURL.path()).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

// Maps a time to a thumbnail, with the first image at 0 and the last at the full duration. For 10
// images over 20 seconds, 9.9 seconds gives 9.9 / 20 * 9 = 4.455, so index 4; 25 seconds gives
// 11.25 and is held at 9.
std::optional<int> VideoEditorMainView::currentFrameIndex(int imageCount, double durationSeconds,
                                                          double timeSeconds) {
    // Written as a negated comparison so that a duration that is not a number is refused along
    // with zero and negative ones.
    if (imageCount <= 0 || !(durationSeconds > 0) || !std::isfinite(timeSeconds))
        return std::nullopt;
    const double position = timeSeconds / durationSeconds * double(imageCount - 1);
    const double truncated = std::trunc(position);
    // Times before the start land on the first image. The negation also catches a position that is
    // not a number, which must not reach the conversion to int.
    if (!(truncated > 0))
        return 0;
    // Limited while still a double, because converting a value too large for int is undefined.
    return int(std::min(truncated, double(imageCount - 1)));
}

// An unknown duration counts as 0 and yields no image; an unknown playhead counts as 0 and yields
// the first.
std::optional<QImage> VideoEditorMainView::currentFrameImage() const {
    const auto& images = m_state.frameThumbnails();
    const auto index = currentFrameIndex(int(images.size()), m_state.duration().seconds().value_or(0),
                                         m_state.playbackState().currentTime().seconds().value_or(0));
    if (!index)
        return std::nullopt;
    // In range without another check, since the index was computed from this same list's size.
    return images[size_t(*index)];
}

void VideoEditorMainView::syncSidebars() {
    m_leftSlide->setShown(m_state.isLeftSidebarVisible(), true);
    m_rightSlide->setShown(m_state.isRightSidebarVisible(), true);
}

void VideoEditorMainView::handPreviewImage() {
    if (m_rightSidebar)
        m_rightSidebar->setPreviewImage(currentFrameImage());
}

void VideoEditorMainView::addZoomAtPlayhead() {
    (void)m_state.addZoom(m_state.playbackState().currentTime().seconds().value_or(0));
}

void VideoEditorMainView::removeSelectedBlock() {
    // The block the user clicked last, zoom or speed, not a zoom selected long before.
    const auto block = m_state.lastSelectedBlock();
    // The shortcut is disabled when nothing is selected, but the method does not depend on that.
    if (!block)
        return;
    // Zooms and speeds are removed by separate calls, so the kind has to choose the one that the
    // id belongs to.
    if (block->kind == VideoEditorTimeline::BlockKind::speed)
        m_state.removeSpeed(block->id);
    else
        m_state.removeZoom(block->id);
}

void VideoEditorMainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown many times, after being hidden for instance; the flag lets only the
    // first time set the focus and load.
    if (!m_loadStarted) {
        m_loadStarted = true;
        // The keyboard starts on the timeline, where Space plays and the arrows step; Tab goes on
        // from there. A toolbar button would take Space for itself.
        if (m_timeline && !window()->focusWidget())
            m_timeline->setFocus(Qt::OtherFocusReason);
        startLoading();
    }
}

namespace {

// The facts, then the strip. The document may close while either runs: the task then ends
// without touching it again.
QCoro::Task<> loadDocument(QPointer<VideoEditorState> state, QPointer<VideoEditorMainView> view,
                           std::function<void()> done) {
    // The task begins running inside startLoading, so the document is certain to exist here; only
    // after a wait can it be gone. The parameters are held by value because the coroutine outlives
    // that call, and references would dangle.
    auto facts = state->loadMetadata();
    co_await facts;
    if (!state || !view)
        co_return;
    auto strip = state->extractFrames();
    co_await strip;
    if (!state || !view)
        co_return;
    done();
}

} // namespace

// The returned task is dropped on purpose: the coroutine keeps itself going, and done is its only
// report.
void VideoEditorMainView::startLoading() {
    QPointer<VideoEditorMainView> self(this);
    loadDocument(&m_state, self, [self] {
        // Needs no test of the pointer, as loadDocument calls this only after finding the view
        // alive, with no wait in between. The flag is set before the signal so that receivers
        // already see the view as loaded.
        self->m_loaded = true;
        Q_EMIT self->loaded();
    });
}
