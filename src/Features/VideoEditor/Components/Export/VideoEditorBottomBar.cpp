/*
 * Builds the bar's row and upload line, and passes clicks on as signals without acting on them.
 * The look of the cloud button is worked out in one place, refresh(), from three sources: the
 * document, the two environment callbacks and the uploading flag. The constructor ties the
 * document's change signals to refresh(), and the setters that alter the other sources call it
 * themselves. The callbacks announce nothing, so their answers are also read again when the bar is
 * shown and before a requested upload.
 */
#include "VideoEditorBottomBar.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"
#include "Shared/Components/EditorKit/UploadProgressLine.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

VideoEditorBottomBar::VideoEditorBottomBar(VideoEditorState& state, const QString& primaryActionTitle,
                                           QWidget* parent)
    : QWidget(parent), m_state(&state) {
    setObjectName(QStringLiteral("videoEditorBottomBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(itemSpacing);
    m_cancel = new QPushButton(L10n::Common::cancel(), this);
    m_cancel->setAccessibleName(L10n::Common::cancel());
    // In a dialog, Qt lets Return press an auto-default button; turning that off here and on the
    // primary button keeps Return from cancelling or saving by accident.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &VideoEditorBottomBar::cancelRequested);
    row->addWidget(m_cancel);
    row->addStretch(1);

    m_cloud =
        new BottomBarButton(QStringLiteral("icloud.and.arrow.up"), L10n::AnnotateUI::uploadToCloud(), this);
    // The check holds the signal back while refresh() has the button disabled, which is during an
    // upload and once the cloud copy is current.
    connect(m_cloud, &QAbstractButton::clicked, this, [this] {
        if (m_cloud->isEnabled())
            Q_EMIT cloudUploadRequested();
    });
    row->addWidget(m_cloud);

    m_primary = new QPushButton(primaryActionTitle, this);
    m_primary->setAccessibleName(primaryActionTitle);
    m_primary->setAutoDefault(false);
    // The accent-filled look of the window's final action.
    const QColor accent = PlatformColors::accent(palette());
    m_primary->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                                            "border-radius: 5px; padding: 4px 14px; }"
                                            "QPushButton:pressed { background-color: %2; }")
                                 .arg(accent.name(), withOpacity(accent, 0.85).name(QColor::HexArgb)));
    connect(m_primary, &QPushButton::clicked, this, &VideoEditorBottomBar::primaryActionRequested);
    row->addWidget(m_primary);
    column->addLayout(row);

    // The window context makes Ctrl+S work wherever the focus is in the bar's window, not just
    // when the bar has it. It sends the same signal as a click on the primary button.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, &VideoEditorBottomBar::primaryActionRequested);

    m_progress = new UploadProgressLine(progressHeight, this);
    column->addWidget(m_progress);

    // The list compiles because the three signals have the same signature; one with another
    // signature needs its own connect.
    for (auto changed : {&VideoEditorState::cloudURLChanged, &VideoEditorState::cloudKeyChanged,
                         &VideoEditorState::hasUnsavedChangesChanged})
        connect(&state, changed, this, &VideoEditorBottomBar::refresh);
    // The signals tell only of later changes, so the first state has to be drawn here.
    refresh();
}

void VideoEditorBottomBar::setCloudEnvironment(CloudEnvironment environment) {
    m_environment = std::move(environment);
    refresh();
}

// The order of the tests matters. With a link, a key and an unsaved edit the first test fails and
// the second gives reupload; with the edit saved and the copy not stale, the same document gives
// uploaded. A link that no longer matches and has no key falls through to upload.
VideoEditorBottomBar::CloudButtonState VideoEditorBottomBar::cloudButtonState(const VideoEditorState& state,
                                                                              bool isStale) {
    if (state.cloudURL() && !isStale && !state.hasUnsavedChanges())
        return CloudButtonState::uploaded;
    if (state.cloudKey())
        return CloudButtonState::reupload;
    return CloudButtonState::upload;
}

// The document is held by a QPointer, which turns null when the document is destroyed, and then
// the plain upload state is given. Calling an empty std::function throws, so a missing isStale
// counts as not stale.
VideoEditorBottomBar::CloudButtonState VideoEditorBottomBar::cloudButtonState() const {
    if (!m_state)
        return CloudButtonState::upload;
    return cloudButtonState(*m_state, m_environment.isStale && m_environment.isStale());
}

// Until an environment with an isShown callback is set, the button stays hidden.
bool VideoEditorBottomBar::shouldShowCloudButton() const {
    return m_environment.isShown && m_environment.isShown();
}

void VideoEditorBottomBar::refresh() {
    const bool shown = shouldShowCloudButton();
    m_cloud->setVisible(shown);
    const CloudButtonState cloud = cloudButtonState();
    const bool uploaded = cloud == CloudButtonState::uploaded;
    m_cloud->setIcon(uploaded ? QStringLiteral("checkmark.icloud") : QStringLiteral("icloud.and.arrow.up"));
    m_cloud->setTooltipText(uploaded                              ? L10n::AnnotateUI::uploadedToCloud()
                            : cloud == CloudButtonState::reupload ? L10n::AnnotateUI::reuploadToCloud()
                                                                  : L10n::AnnotateUI::uploadToCloud());
    // Disabled for two separate reasons: an upload is already running, or there is nothing new to
    // send.
    m_cloud->setEnabled(!m_isCloudUploading && !uploaded);
    m_cloud->setOpacity(uploaded ? 0.6 : 1.0);
}

void VideoEditorBottomBar::showEvent(QShowEvent* event) {
    // The quick-access settings are read, not observed: a change shows the next time the bar is drawn.
    refresh();
    QWidget::showEvent(event);
}

// The refresh comes first because the enabled state tested below is otherwise the one from the
// last draw, and the callbacks may answer differently by now.
void VideoEditorBottomBar::requestCloudUpload() {
    refresh();
    if (!shouldShowCloudButton() || !m_cloud->isEnabled())
        return;
    Q_EMIT cloudUploadRequested();
}

// The flag must be set before refresh(), which reads it to disable the cloud button for the length
// of the upload.
void VideoEditorBottomBar::setCloudUploading(bool uploading) {
    m_isCloudUploading = uploading;
    m_progress->setVisible(uploading);
    refresh();
}

void VideoEditorBottomBar::setCloudUploadProgress(double progress, int durationMs) {
    // Creeping out, snapping in at the end.
    m_progress->animateTo(progress, durationMs,
                          progress >= 1.0 ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
}
