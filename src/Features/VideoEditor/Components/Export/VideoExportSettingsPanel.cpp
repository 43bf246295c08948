/*
 * Puts together the movie export panel: three tabs and a column with the estimated file size, all
 * reading one shared VideoEditorState. A quality chip writes a changed copy of the settings to the
 * state, whose signals then run refresh to repaint the chips, the estimate and the tabs. The
 * dimensions view is handed the same state and follows its signals itself, so refresh does not
 * call it.
 */
#include "VideoExportSettingsPanel.h"

#include "Features/VideoEditor/Components/Export/VideoExportAudioRules.h"
#include "Features/VideoEditor/Components/Export/VideoExportAudioSection.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Components/Export/VideoExportDimensionsView.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The values are positional and must stay in the order Metrics takes them.
constexpr VideoInspectorTabPanel::Metrics movieMetrics{12, 10, 9, 14, 12, 12};

} // namespace

// Creates the contents of the tabs first, then registers the tabs and the size column with the
// base class, and connects to the state at the end.
VideoExportSettingsPanel::VideoExportSettingsPanel(VideoEditorState& state, QWidget* parent)
    : VideoInspectorTabPanel(movieMetrics, parent), m_state(state) {
    setObjectName(QStringLiteral("VideoExportSettingsPanel"));
    auto* qualityContent = new QWidget(this);
    auto* chips = new QHBoxLayout(qualityContent);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // The chips follow the order of EnumCases::all, which refresh relies on to match a chip to its
    // quality by index.
    for (ExportQuality quality : EnumCases<ExportQuality>::all) {
        auto* chip = VideoInspectorChip::make(localizedLabel(quality), VideoInspectorChip::choiceLook(false),
                                              qualityContent);
        connect(chip, &QAbstractButton::clicked, this, [this, quality] {
            // Works on a copy, so only the quality differs and the other choices go back as they
            // were.
            ExportSettings settings = m_state.exportSettings();
            settings.quality = quality;
            m_state.updateExportSettings(settings);
        });
        chips->addWidget(chip);
        m_qualityButtons << chip;
    }
    chips->addStretch(1);
    // `false` turns off the dash for an empty size in the view's badge, whereas the summary of the
    // dimensions tab asks for one. The 10 is the spacing between the view's rows.
    m_dimensions =
        new VideoExportDimensionsView(state, VideoExportDimensionRules::movieMinimumSide, false, 10, this);
    m_audio = new VideoExportAudioSection(state, this);
    // The summary is passed as a function, not as finished text, so it can be worked out from the
    // state's current values. `quality` here is the Tab enumerator; the loop variable of that name
    // is out of scope.
    addTab({L10n::Common::quality(), QStringLiteral("sparkles.tv"),
            [this] { return summary(quality, m_state); }, qualityContent});
    addTab({L10n::Common::dimensions(), QStringLiteral("aspectratio"),
            [this] { return summary(dimensions, m_state); }, m_dimensions});
    addTab({L10n::Common::audio(), QStringLiteral("speaker.wave.2"),
            [this] { return summary(audio, m_state); }, m_audio});

    auto* sizeColumn = new QWidget(this);
    auto* sizes = new QVBoxLayout(sizeColumn);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(3);
    auto* caption = new QLabel(L10n::Common::estimatedSize(), sizeColumn);
    caption->setFont(Typography::systemFont(10, QFont::Medium));
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, PlatformColors::secondary());
    caption->setPalette(secondary);
    caption->setAlignment(Qt::AlignRight);
    m_estimate = new QLabel(sizeColumn);
    m_estimate->setFont(Typography::systemFont(14, QFont::DemiBold));
    m_estimate->setAlignment(Qt::AlignRight);
    // Heard as its number, described by its caption.
    m_estimate->setAccessibleDescription(L10n::Common::estimatedSize());
    sizes->addWidget(caption);
    sizes->addWidget(m_estimate);
    setFileSizeColumn(sizeColumn);

    // The list covers more than the settings because the summaries and the estimate also depend on
    // the picture size and the file size; a background change, for one, alters the dimensions
    // summary.
    for (auto signal : {&VideoEditorState::exportSettingsChanged, &VideoEditorState::naturalSizeChanged,
                        &VideoEditorState::estimatedFileSizeChanged, &VideoEditorState::durationChanged,
                        &VideoEditorState::backgroundChanged})
        connect(&state, signal, this, &VideoExportSettingsPanel::refresh);
    // Runs after the tabs and m_estimate exist, since refresh uses both.
    refresh();
}

// Static and fed by the state alone, so a summary can be had without a panel.
QString VideoExportSettingsPanel::summary(Tab tab, const VideoEditorState& state) {
    switch (tab) {
    case quality:
        return localizedLabel(state.exportSettings().quality);
    case dimensions:
        // The movie's own size: a background's padding grows it.
        return VideoExportDimensionRules::sizeText(QSizeF(state.exportPictureSize()), true);
    case audio:
        return VideoExportAudioRules::summary(state.exportSettings(), state.audioTrackRoles());
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new tab has no summary.
    return {};
}

// Brings the chips, the size figure and the tabs in line with the state; it writes nothing back to
// it.
void VideoExportSettingsPanel::refresh() {
    const ExportSettings& settings = m_state.exportSettings();
    for (qsizetype i = 0; i < m_qualityButtons.size(); ++i)
        m_qualityButtons[i]->setLook(
            VideoInspectorChip::choiceLook(EnumCases<ExportQuality>::all[size_t(i)] == settings.quality));
    // While a new estimate is worked out the old figure is no longer the export's: the placeholder.
    const qint64 estimate = m_state.isEstimating() ? 0 : m_state.estimatedFileSize();
    // Below one byte there is no figure to show, so zero, a negative value and a running estimate
    // all give the dash; "~" marks any other number as approximate.
    m_estimate->setText(estimate >= 1 ? QStringLiteral("~") + ByteCountFormatter::string(estimate)
                                      : QStringLiteral("—"));
    refreshTabs();
}
