/*
 * Builds the size controls over a shared VideoEditorState and keeps them in step with it. An edit
 * made here goes one way: the current settings pass through a dimension rule and the result is
 * handed to updateExportSettings, so the view holds no choice of its own. Coming back, four
 * signals of the state run refresh, which rewrites the controls from the stored values. Since
 * refresh also touches the widgets that accept input, m_refreshing marks its run and applyField
 * does nothing during it.
 */
#include "VideoExportDimensionsView.h"

#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorCapsule.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/SidebarComboBox.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace DimensionRules = VideoExportDimensionRules;

namespace {

// Shared by the size badge and the ratio text, which differ only in font size and insets, so a
// change of fill or colour here reaches both.
VideoInspectorCapsule::Look badgeLook(double size, int horizontal, int vertical) {
    VideoInspectorCapsule::Look look;
    look.fill = VideoInspectorChip::faint(0.06);
    look.text = PlatformColors::secondary();
    look.font = Typography::systemFont(size, QFont::Medium);
    look.horizontalInset = horizontal;
    look.verticalInset = vertical;
    return look;
}

// The accent colour and the device pixel ratio are read once, when the tile is built; refresh does
// not touch it.
QLabel* symbolTile(QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setFixedSize(20, 20);
    tile->setAlignment(Qt::AlignCenter);
    const QColor accent = PlatformColors::accent();
    tile->setPixmap(
        QPixmap::fromImage(SymbolImage::image(u"aspectratio", 10, accent, tile->devicePixelRatioF())));
    const QColor fill = withOpacity(accent, 0.14);
    // QColor gives its alpha as 0 to 255, an integer form that Qt style sheets accept; an opacity
    // of 0.14 comes to about 36 on that scale.
    tile->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 6px; }")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha()));
    return tile;
}

} // namespace

VideoExportDimensionsView::VideoExportDimensionsView(VideoEditorState& state, int minimumSide,
                                                     bool dashForEmptySize, int spacing, QWidget* parent)
    : QWidget(parent), m_state(state), m_minimumSide(minimumSide), m_dashForEmptySize(dashForEmptySize) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(10);
    m_menu = new SidebarComboBox(this);
    m_menu->setMinimumWidth(220);
    m_menu->setAccessibleName(L10n::Common::dimensions());
    // Items start without text because their labels depend on the natural size, which refresh
    // fills in. They must stay in the order of EnumCases::all: the handler below and refresh both
    // turn an index into a preset through that array.
    for (ExportDimensionPreset preset : EnumCases<ExportDimensionPreset>::all)
        m_menu->addItem(QString(), toRaw(preset));
    // activated comes only from the user's choice, so setCurrentIndex in refresh does not write
    // back to the document. It also fires when the current item is chosen again, which lets a
    // second choice of Custom seed the size anew.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const ExportDimensionPreset preset = EnumCases<ExportDimensionPreset>::all[size_t(index)];
        m_state.updateExportSettings(
            DimensionRules::choosingPreset(m_state.exportSettings(), preset, m_state.naturalSize()));
    });
    sizeRow->addWidget(m_menu);

    // The two sides and the lock share one parent so that refresh can show or hide them together.
    m_customFields = new QWidget(this);
    auto* fields = new QHBoxLayout(m_customFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    const auto field = [this](const QString& prompt, const QString& name, bool width) {
        auto* f = new QLineEdit(m_customFields);
        f->setPlaceholderText(prompt);
        f->setAccessibleName(name);
        // Without one the prompt ("W", "H") would be heard as its description.
        f->setAccessibleDescription(L10n::Common::dimensions());
        f->setFixedWidth(72);
        f->setFont(Typography::systemFont(11));
        // editingFinished comes on Return or when focus leaves, not on each keystroke; otherwise
        // the "19" of a half-typed "1920" would already be raised to the minimum side.
        connect(f, &QLineEdit::editingFinished, this, [this, f, width] { applyField(f, width); });
        return f;
    };
    m_width = field(QStringLiteral("W"), L10n::Common::width(), true);
    m_lock = new SidebarPillButton(m_customFields);
    m_lock->setFixedSize(28, 28);
    m_lock->setObjectName(QStringLiteral("lock"));
    m_lock->setAccessibleName(L10n::VideoEditor::lockAspectRatio());
    // Its state is heard as a check box's.
    m_lock->setCheckable(true);
    // The click has already flipped the button's own check mark; refresh sets it again from the
    // stored lock. Listening to clicked rather than toggled keeps that setChecked from toggling
    // the document a second time.
    connect(m_lock, &QAbstractButton::clicked, this,
            [this] { m_state.updateExportSettings(DimensionRules::togglingLock(m_state.exportSettings())); });
    m_height = field(QStringLiteral("H"), L10n::Common::height(), false);
    fields->addWidget(m_width);
    fields->addWidget(m_lock);
    fields->addWidget(m_height);
    sizeRow->addWidget(m_customFields);
    m_badge = new VideoInspectorCapsule(badgeLook(11, 10, 6), this);
    sizeRow->addWidget(m_badge);
    sizeRow->addStretch(1);
    column->addLayout(sizeRow);

    auto* ratioBlock = new QVBoxLayout;
    ratioBlock->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* group = new QHBoxLayout;
    group->setSpacing(6);
    group->addWidget(symbolTile(this));
    auto* title = new QLabel(L10n::Common::aspectRatio(), this);
    title->setFont(Typography::systemFont(10, QFont::Medium));
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, PlatformColors::secondary());
    title->setPalette(secondary);
    group->addWidget(title);
    header->addLayout(group);
    header->addSpacing(8);
    header->addStretch(1);
    m_ratioText = new VideoInspectorCapsule(badgeLook(10, 8, 4), this);
    header->addWidget(m_ratioText);
    ratioBlock->addLayout(header);
    auto* ratios = new QHBoxLayout;
    ratios->setSpacing(6);
    // Buttons are appended in the order of ratioPresets, and refresh pairs the two by index to
    // find the one to highlight.
    for (ExportDimensionPreset preset : DimensionRules::ratioPresets) {
        auto* b = VideoInspectorChip::make(toRaw(preset), VideoInspectorChip::ratioLook(false), this);
        connect(b, &QAbstractButton::clicked, this, [this, preset] {
            m_state.updateExportSettings(
                DimensionRules::choosingRatioPreset(m_state.exportSettings(), preset));
        });
        ratios->addWidget(b);
        m_ratioButtons << b;
    }
    ratios->addStretch(1);
    ratioBlock->addLayout(ratios);
    column->addLayout(ratioBlock);

    m_hint = new QLabel(this);
    m_hint->setFont(Typography::systemFont(10));
    QPalette green = m_hint->palette();
    green.setColor(QPalette::WindowText, withOpacity(QColor(52, 199, 89), 0.85));
    m_hint->setPalette(green);
    column->addWidget(m_hint);
    // The list deduces a single pointer type, so a signal with a different signature cannot join
    // it and needs its own connect.
    for (auto signal : {&VideoEditorState::exportSettingsChanged, &VideoEditorState::naturalSizeChanged,
                        &VideoEditorState::backgroundChanged, &VideoEditorState::estimatedFileSizeChanged})
        connect(&state, signal, this, &VideoExportDimensionsView::refresh);
    // Has to come last, as refresh uses the widgets created above; it gives the menu its first
    // labels and the fields their first values.
    refresh();
}

// Defined here because the header only forward-declares SidebarPillButton, and converting to its
// base class needs the full type. The two capsule getters below are here for the same reason.
QAbstractButton* VideoExportDimensionsView::lockButton() const {
    return m_lock;
}

QLabel* VideoExportDimensionsView::sizeBadge() const {
    return m_badge;
}

QLabel* VideoExportDimensionsView::ratioText() const {
    return m_ratioText;
}

// Stores a typed side and then writes the stored value back into the field. `width` picks both the
// rule to apply and the side to read back.
void VideoExportDimensionsView::applyField(QLineEdit* field, bool width) {
    // Hiding the custom fields during refresh can take focus from one of them and so end its
    // editing; without this check that would store an entry nobody confirmed.
    if (m_refreshing)
        return;
    bool ok = false;
    // Parsed by the default locale, the same one that formats the field, so grouped digits read
    // back: under an English locale "1,920" gives 1920. Empty text fails to parse and the field
    // returns to the stored side.
    const qint64 entry = QLocale().toLongLong(field->text().trimmed(), &ok);
    // Not a number writes nothing; either way the field shows the stored side, focused or not.
    if (ok) {
        const ExportSettings& settings = m_state.exportSettings();
        m_state.updateExportSettings(width ? DimensionRules::enteringWidth(settings, entry, m_minimumSide)
                                           : DimensionRules::enteringHeight(settings, entry, m_minimumSide));
    }
    // The field shows what was stored (a raised or capped entry), focused or not.
    const ExportSettings& stored = m_state.exportSettings();
    // Needed even though a settings change runs refresh: after Return the field still has focus,
    // and refresh leaves a focused field alone.
    field->setText(QLocale().toString(width ? stored.customWidth : stored.customHeight));
}

// Rewrites the controls from the document. It may run at any moment, also while the user is
// typing, since a new file size estimate triggers it too.
void VideoExportDimensionsView::refresh() {
    m_refreshing = true;
    const ExportSettings& settings = m_state.exportSettings();
    const QSizeF natural = m_state.naturalSize();
    for (int i = 0; i < m_menu->count(); ++i)
        m_menu->setItemText(i, displayLabel(EnumCases<ExportDimensionPreset>::all[size_t(i)], natural));
    // The position in EnumCases::all is also the menu index. The array has to list every preset,
    // because a value not found would give the array's size, one past the last item.
    const auto presetIndex =
        std::find(EnumCases<ExportDimensionPreset>::all.begin(), EnumCases<ExportDimensionPreset>::all.end(),
                  settings.dimensionPreset) -
        EnumCases<ExportDimensionPreset>::all.begin();
    m_menu->setCurrentIndex(int(presetIndex));
    const bool custom = settings.dimensionPreset == ExportDimensionPreset::custom;
    m_customFields->setVisible(custom);
    const QLocale locale;
    // A field being edited keeps its text, so an update arriving in the middle of typing does not
    // wipe the entry. The same holds for the height.
    if (!m_width->hasFocus())
        m_width->setText(locale.toString(settings.customWidth));
    if (!m_height->hasFocus())
        m_height->setText(locale.toString(settings.customHeight));
    SidebarPillButton::Look lock;
    lock.fill = VideoInspectorChip::faint(0.06);
    lock.cornerRadius = 8;
    lock.leadingSymbol = settings.aspectRatioLocked ? QStringLiteral("lock") : QStringLiteral("lock.open");
    lock.symbolSide = 10;
    lock.text = settings.aspectRatioLocked ? PlatformColors::accent() : PlatformColors::secondary();
    lock.horizontalPadding = 9;
    lock.verticalPadding = 9;
    m_lock->setLook(lock);
    m_lock->setChecked(settings.aspectRatioLocked);
    // The movie's own size: a background's padding grows it.
    m_badge->setText(DimensionRules::sizeText(QSizeF(m_state.exportPictureSize()), m_dashForEmptySize));
    // No ratio text means the capsule is hidden and emptied rather than left with the previous
    // ratio.
    const auto ratio = DimensionRules::exportAspectRatioText(settings, natural);
    m_ratioText->setVisible(ratio.has_value());
    m_ratioText->setText(ratio.value_or(QString()));
    // At most one button is lit, and none when the preset is not among the seven ratios, as with
    // Custom.
    for (qsizetype i = 0; i < m_ratioButtons.size(); ++i)
        m_ratioButtons[i]->setLook(VideoInspectorChip::ratioLook(DimensionRules::ratioPresets[size_t(i)] ==
                                                                 settings.dimensionPreset));
    // Only an estimate of these choices tells how much they save.
    const auto reduction = m_state.isEstimating()
                               ? std::nullopt
                               : DimensionRules::shownReduction(settings, m_state.estimatedFileSize(),
                                                                m_state.estimateBaseline());
    // An empty reduction hides the hint, which covers both a running estimate and a saving the
    // rule does not report.
    m_hint->setVisible(reduction.has_value());
    if (reduction)
        m_hint->setText(L10n::VideoEditor::smallerFileSizeHint(*reduction));
    m_refreshing = false;
}
