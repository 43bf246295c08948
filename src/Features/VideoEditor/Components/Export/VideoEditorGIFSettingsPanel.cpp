/*
 * Lays out the GIF's dimensions and info tabs with a column of file sizes, and keeps them in step
 * with the document. The constructor makes every widget once; afterwards refresh() only changes
 * texts and visibility, and it runs on each of the connected document signals. The tab summaries
 * come from static functions of the document's values, passed to the base panel as callbacks. The
 * panel holds the document by reference, so the document has to outlive it.
 */
#include "VideoEditorGIFSettingsPanel.h"

#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionsView.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorCapsule.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr VideoInspectorTabPanel::Metrics gifMetrics{10, 8, 8, 12, 10, 10};

// The C locale gives a point as the decimal sign whatever the user's language, with one decimal:
// 2.44 becomes "2.4s".
QString durationText(double seconds) {
    return QLocale::c().toString(seconds, 'f', 1) + QLatin1Char('s');
}

// The palette is copied, changed and set back, so that only the text colour differs from what the
// label had.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(10, QFont::Medium));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, PlatformColors::secondary());
    label->setPalette(p);
    label->setAlignment(Qt::AlignRight);
    return label;
}

} // namespace

VideoEditorGIFSettingsPanel::VideoEditorGIFSettingsPanel(VideoEditorState& state, QWidget* parent)
    : VideoInspectorTabPanel(gifMetrics, parent), m_state(state) {
    setObjectName(QStringLiteral("VideoEditorGIFSettingsPanel"));
    m_dimensions =
        new VideoExportDimensionsView(state, VideoExportDimensionRules::gifMinimumSide, true, 8, this);
    auto* infoContent = new QWidget(this);
    auto* badges = new QHBoxLayout(infoContent);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(8);
    // Shared look for the three info badges. They are created without text, which refresh() fills
    // in, and belong to infoContent, whose layout they join below.
    const auto badge = [infoContent](const QString& symbol) {
        VideoInspectorCapsule::Look look;
        look.fill = VideoInspectorChip::faint(0.05);
        look.border = VideoInspectorChip::faint(0.08);
        look.text = PlatformColors::primary();
        look.font = Typography::systemFont(10, QFont::Medium);
        look.symbol = symbol;
        look.symbolColor = PlatformColors::secondary();
        return new VideoInspectorCapsule(look, infoContent);
    };
    m_sizeBadge = badge(QStringLiteral("photo"));
    m_framesBadge = badge(QStringLiteral("square.stack.3d.down.right"));
    m_durationBadge = badge(QStringLiteral("clock"));
    badges->addWidget(m_sizeBadge);
    badges->addWidget(m_framesBadge);
    badges->addWidget(m_durationBadge);
    badges->addStretch(1);
    // The summary is given as a callback instead of a finished text, so that it can be worked out
    // from the document's values at the time it is asked for. The callback captures the panel and
    // must not be called after the panel is gone.
    addTab({L10n::Common::dimensions(), QStringLiteral("aspectratio"),
            [this] { return summary(dimensions, m_state); }, m_dimensions});
    addTab({L10n::VideoEditor::gifInfo(), QStringLiteral("info.circle"),
            [this] { return summary(info, m_state); }, infoContent});

    auto* sizeColumn = new QWidget(this);
    auto* sizes = new QVBoxLayout(sizeColumn);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(3);
    m_current = new QLabel(sizeColumn);
    m_current->setFont(Typography::systemFont(14, QFont::DemiBold));
    m_current->setAlignment(Qt::AlignRight);
    // The sizes are heard as their numbers, described by their captions.
    m_current->setAccessibleDescription(L10n::Common::currentSize());
    // The estimate's caption is kept in a member because refresh() hides it together with its
    // figure; the caption of the current size is never hidden, so no pointer to it is kept.
    m_estimateCaption = caption(L10n::Common::estimatedSize(), sizeColumn);
    m_estimate = new QLabel(sizeColumn);
    m_estimate->setFont(Typography::systemFont(14, QFont::DemiBold));
    m_estimate->setAlignment(Qt::AlignRight);
    m_estimate->setAccessibleDescription(L10n::Common::estimatedSize());
    QPalette green = m_estimate->palette();
    green.setColor(QPalette::WindowText, QColor(52, 199, 89));
    m_estimate->setPalette(green);
    sizes->addWidget(caption(L10n::Common::currentSize(), sizeColumn));
    sizes->addWidget(m_current);
    sizes->addSpacing(4);
    sizes->addWidget(m_estimateCaption);
    sizes->addWidget(m_estimate);
    setFileSizeColumn(sizeColumn);

    // Each signal leads to the same full refresh, which reads everything again from the document,
    // so the order in which the signals arrive does not matter.
    for (auto signal : {&VideoEditorState::exportSettingsChanged, &VideoEditorState::naturalSizeChanged,
                        &VideoEditorState::estimatedFileSizeChanged, &VideoEditorState::gifFrameCountChanged,
                        &VideoEditorState::gifDurationChanged})
        connect(&state, signal, this, &VideoEditorGIFSettingsPanel::refresh);
    refresh();
}

// The size stands in only when both the frame count and the duration are missing: 0 frames, 0
// seconds and 480 by 270 give "480 × 270", while 24 frames without a duration give the frame count
// alone. A size with an empty side is not used, which leaves the dash.
QString VideoEditorGIFSettingsPanel::factsText(int frameCount, double duration, QSizeF naturalSize) {
    QStringList parts;
    if (frameCount >= 1)
        parts << L10n::VideoEditor::framesCount(frameCount);
    if (duration > 0)
        parts << durationText(duration);
    else if (parts.isEmpty() && naturalSize.width() > 0 && naturalSize.height() > 0)
        parts << VideoExportDimensionRules::sizeForm(naturalSize);
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" • "));
}

QString VideoEditorGIFSettingsPanel::summary(Tab tab, const VideoEditorState& state) {
    switch (tab) {
    case dimensions:
        return VideoExportDimensionRules::exportSizeText(state.exportSettings(), state.naturalSize(), true);
    case info:
        return factsText(state.gifFrameCount(), state.gifDuration(), state.naturalSize());
    }
    // Reached only for a value outside the enum; the switch has no default, so a compiler can warn
    // when a new tab is not handled.
    return {};
}

// isHidden() tells whether the badge itself was hidden by refresh(). isVisible() would also be
// false while the info tab is closed or the window is not yet on screen, and the list would come
// out empty.
QList<VideoInspectorCapsule*> VideoEditorGIFSettingsPanel::infoBadges() const {
    QList<VideoInspectorCapsule*> shown;
    for (VideoInspectorCapsule* b : {m_sizeBadge, m_framesBadge, m_durationBadge})
        if (!b->isHidden())
            shown << b;
    return shown;
}

void VideoEditorGIFSettingsPanel::refresh() {
    const QSizeF natural = m_state.naturalSize();
    m_sizeBadge->setVisible(natural.width() > 0);
    m_sizeBadge->setText(VideoExportDimensionRules::sizeForm(natural));
    // The text is set even for a badge that is being hidden, so a badge never keeps a figure from
    // earlier values.
    m_framesBadge->setVisible(m_state.gifFrameCount() >= 1);
    m_framesBadge->setText(L10n::VideoEditor::framesCount(m_state.gifFrameCount()));
    m_durationBadge->setVisible(m_state.gifDuration() > 0);
    m_durationBadge->setText(durationText(m_state.gifDuration()));
    m_current->setText(m_state.fileSizeString());
    const qint64 estimate = m_state.estimatedFileSize();
    // The estimate shows only for a resized output that has a figure or is about to get one. With
    // a preset other than original, an estimate of 0 and no estimating under way, both caption and
    // figure are hidden, so "~" is never shown before a zero size.
    const bool resized = m_state.exportSettings().dimensionPreset != ExportDimensionPreset::original &&
                         (estimate > 0 || m_state.isEstimating());
    m_estimateCaption->setVisible(resized);
    m_estimate->setVisible(resized);
    // While a new estimate is worked out the old figure is no longer the export's: the placeholder.
    m_estimate->setText(m_state.isEstimating() ? QStringLiteral("—")
                                               : QStringLiteral("~") + ByteCountFormatter::string(estimate));
    // The tab summaries depend on the same document values as the badges, so they are refreshed in
    // the same pass.
    refreshTabs();
}
