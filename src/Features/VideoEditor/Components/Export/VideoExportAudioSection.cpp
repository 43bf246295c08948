/*
 * Shows the audio modes as chips and one volume slider per track role, and writes the choices into
 * the document's export settings. A slider move goes through moved(), which updates the row's text
 * at once and leaves the value in m_pending; the timer, the slider's release or a mode click then
 * calls flush(), which writes it. The document's change signals lead back to refresh(), which
 * brings chips and rows in line with the settings. m_refreshing keeps that return path from
 * counting as a user's move.
 */
#include "VideoExportAudioSection.h"

#include "Features/VideoEditor/Components/Export/VideoExportAudioRules.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace AudioRules = VideoExportAudioRules;

namespace {

QLabel* secondaryLabel(const QString& text, double size, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(size, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, PlatformColors::secondary());
    label->setPalette(p);
    return label;
}

} // namespace

VideoExportAudioSection::VideoExportAudioSection(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_flushTimer(new QTimer(this)) {
    // Single shot, started by the first move after a write: each burst of moves ends in one write,
    // and a resting slider costs no timer ticks.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(writeIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &VideoExportAudioSection::flush);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(6);
    // The chips are stored in the order of EnumCases::all, and refresh() relies on that to find
    // each chip's mode by its index.
    for (AudioExportMode mode : EnumCases<AudioExportMode>::all) {
        auto* chip = VideoInspectorChip::make(localizedLabel(mode),
                                              VideoInspectorChip::choiceLook(false, icon(mode)), this);
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            // A waiting volume is written before the mode changes. Otherwise the timer would fire
            // after a click on Mute and put a volume back into the silenced settings.
            flush();
            m_state.updateExportSettings(AudioRules::choosingMode(m_state.exportSettings(), mode));
        });
        modes->addWidget(chip);
        m_modeButtons << chip;
    }
    modes->addStretch(1);
    column->addLayout(modes);
    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(m_rowsBox);
    for (auto signal : {&VideoEditorState::exportSettingsChanged, &VideoEditorState::durationChanged})
        connect(&state, signal, this, &VideoExportAudioSection::refresh);
    refresh();
}

void VideoExportAudioSection::rebuildRows() {
    // The document's own list is kept, not the one with the mixed row filled in, because refresh()
    // compares it with the document's list.
    m_shownRoles = m_state.audioTrackRoles();
    // The slider's parent is the row's line widget, and deleting that deletes the labels and the
    // slider with it. The pointers in m_rows dangle from here until the clear below.
    for (Row& row : m_rows)
        delete row.slider->parentWidget();
    m_rows.clear();
    for (const VideoEditorAudioTrackRole& role : AudioRules::customAudioVolumeRoles(m_shownRoles)) {
        auto* line = new QWidget(m_rowsBox);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* iconLabel = new QLabel(line);
        iconLabel->setPixmap(QPixmap::fromImage(
            SymbolImage::image(role.icon(), 10, PlatformColors::secondary(), line->devicePixelRatioF())));
        auto* label = secondaryLabel(role.localizedLabel(), 10, QFont::Medium, line);
        auto* named = new QWidget(line);
        named->setFixedWidth(108);
        auto* n = new QHBoxLayout(named);
        n->setContentsMargins(0, 0, 0, 0);
        n->setSpacing(4);
        n->addWidget(iconLabel);
        n->addWidget(label, 1);
        h->addWidget(named);
        h->addWidget(secondaryLabel(QStringLiteral("0%"), 9, QFont::Normal, line));
        // The wheel over an unfocused slider passes on: scrolling past never edits.
        auto* slider = new SidebarSlider(role.localizedLabel(), line);
        slider->setRange(0, 2 * sliderScale);
        // A key moves the volume by the 5 % it is stepped by, Page Up and Down by ten of them.
        const int step = int(std::lround(AudioRules::volumeStep * sliderScale));
        slider->setSingleStep(step);
        slider->setPageStep(10 * step);
        slider->setSpokenRange(0, 2 * sliderScale, step);
        slider->setFixedWidth(140);
        h->addWidget(slider);
        auto* percent = secondaryLabel(QString(), 11, QFont::Medium, line);
        percent->setFixedWidth(40);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(percent);
        h->addStretch(1);
        m_rowsLayout->addWidget(line);
        // The connection captures the row's index, not a reference to it, because m_rows may move
        // its elements as it grows. The index stays right for as long as the slider lives, since
        // rows are only ever replaced all together.
        const size_t index = m_rows.size();
        connect(slider, &QSlider::valueChanged, this,
                [this, index](int position) { moved(index, position); });
        connect(slider, &QSlider::sliderReleased, this, &VideoExportAudioSection::flush);
        m_rows.push_back({role, label, slider, percent});
    }
}

// Position 80 stands for a volume of 0.8. The text shows the volume after settingVolume() has
// stepped it, so it matches what will be stored, while m_pending keeps the raw value and flush()
// steps it against the settings of that moment.
void VideoExportAudioSection::moved(size_t row, int position) {
    if (m_refreshing)
        return;
    const float value = float(position) / float(sliderScale);
    // The row follows the hand at once; the document gets the newest value once this frame ends.
    showVolume(m_rows[row], AudioRules::settingVolume(m_state.exportSettings(), m_rows[row].role, value)
                                .audioVolumeFor(m_rows[row].role));
    m_pending = std::pair{row, value};
    // A running timer is not started again: restarting it on each move would put the write off
    // until the hand rests.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void VideoExportAudioSection::showVolume(Row& row, float volume) {
    const int percent = AudioRules::percentage(volume);
    row.percentage->setText(QStringLiteral("%1%").arg(percent));
    row.slider->setSpokenValue(percent, row.percentage->text());
}

// Also called directly, on release and before a mode change, so the timer is stopped first to
// leave no later tick behind. Without a pending value it does nothing.
void VideoExportAudioSection::flush() {
    m_flushTimer->stop();
    if (!m_pending)
        return;
    const auto [row, value] = *m_pending;
    // Cleared before the write, so that a refresh() set off by the write no longer takes the row
    // for pending and shows the stored volume.
    m_pending.reset();
    // The rows may have been rebuilt since the move; an index past the new end is dropped.
    if (row < m_rows.size())
        m_state.updateExportSettings(
            AudioRules::settingVolume(m_state.exportSettings(), m_rows[row].role, value));
}

void VideoExportAudioSection::refresh() {
    // setValue() below emits valueChanged, which calls moved(). Without the flag, showing the
    // document's volume would queue a new write of it.
    m_refreshing = true;
    const ExportSettings& settings = m_state.exportSettings();
    for (qsizetype i = 0; i < m_modeButtons.size(); ++i) {
        const AudioExportMode mode = EnumCases<AudioExportMode>::all[size_t(i)];
        m_modeButtons[i]->setLook(VideoInspectorChip::choiceLook(settings.audioMode == mode, icon(mode)));
    }
    // Rows are rebuilt only for the first fill or when the roles differ, because a rebuild
    // destroys the sliders, even one under the hand. The list is empty only before the first
    // build, as at least the mixed row is always made.
    if (m_rows.empty() || m_shownRoles != m_state.audioTrackRoles())
        rebuildRows();
    m_rowsBox->setVisible(settings.audioMode == AudioExportMode::custom);
    for (Row& row : m_rows) {
        const float volume = settings.audioVolumeFor(row.role);
        // A row being dragged keeps its thumb; a pending value is newer than the document's.
        const bool pending = m_pending && m_rows[m_pending->first].role == row.role;
        if (!row.slider->isSliderDown() && !pending)
            row.slider->setValue(int(std::lround(volume * sliderScale)));
        if (!pending)
            showVolume(row, volume);
    }
    m_refreshing = false;
}
