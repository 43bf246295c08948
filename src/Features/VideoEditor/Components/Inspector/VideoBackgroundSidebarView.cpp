/*
 * Builds a scrolling column of controls that edit the background, its padding, shadow and corners,
 * and the canvas ratio held by VideoEditorState. Data goes round in a loop: a control's callback
 * calls a setter of the state, and the state's backgroundChanged and exportSettingsChanged signals
 * run refresh(), which copies the stored values back into the controls. Of all that is chosen,
 * only the orientation is kept here, and it is overwritten whenever the export preset implies one.
 * The build methods fill the child pointers that refresh() dereferences, so they must all run
 * before the first refresh().
 */
#include "VideoBackgroundSidebarView.h"

#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Components/EditorKit/AspectRatioOptionButton.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/DefaultWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Components/EditorKit/SidebarGradientSection.h"
#include "Shared/Components/EditorKit/SidebarPillButton.h"
#include "Shared/Components/EditorKit/SidebarRatioSection.h"
#include "Shared/Components/EditorKit/SidebarSectionHeader.h"
#include "Shared/Components/EditorKit/SidebarWallpaperSection.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QVBoxLayout>

namespace DimensionRules = VideoExportDimensionRules;

namespace {

// The padding a background needs to show around the video.
constexpr double visibleBackgroundPadding = 24;

// Without margins, because the outer column already insets every section. The layout installs
// itself on `section`, which must not have one yet.
QVBoxLayout* sectionColumn(QWidget* section) {
    auto* c = new QVBoxLayout(section);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    return c;
}

} // namespace

// Services holds references, so the wallpaper manager, palette and dialogs must outlive the view,
// whichever constructor is used.
VideoBackgroundSidebarView::VideoBackgroundSidebarView(VideoEditorState& state, QWidget* parent)
    : VideoBackgroundSidebarView(
          state, {SystemWallpaperManager::shared(), ColorPaletteStore::shared(), SidebarDialogs::standard()},
          parent) {}

VideoBackgroundSidebarView::VideoBackgroundSidebarView(VideoEditorState& state, Services services,
                                                       QWidget* parent)
    : QScrollArea(parent), m_state(state), m_services(services) {
    setObjectName(QStringLiteral("VideoBackgroundSidebarView"));
    // No stop of Tab of its own: Tab walks its controls, and the column scrolls to the one it reaches.
    setFocusPolicy(Qt::NoFocus);
    // Lets the column follow the viewport's width. With the horizontal bar off, anything wider
    // than the viewport would be cut off with no bar to reach it.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* c = new QVBoxLayout(column);
    const int md = int(Spacing::md);
    c->setContentsMargins(md, md, md, md);
    c->setSpacing(md);

    // The button gets its colours and font only in refresh(), since they depend on whether a
    // background is set.
    m_none = new SidebarPillButton(column);
    m_none->setText(L10n::Common::none());
    m_none->setAccessibleName(L10n::Common::none());
    connect(m_none, &QAbstractButton::clicked, this, &VideoBackgroundSidebarView::chooseNone);
    c->addWidget(m_none);
    // The sections are created without a parent; adding them to the layout hands them to `column`.
    // The order of these calls is the order on screen.
    c->addWidget(buildGradients());
    c->addWidget(buildWallpapers());
    c->addWidget(buildColors());
    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette line = divider->palette();
    // A plain frame line is drawn in the palette's WindowText colour, so the separator colour goes
    // there.
    line.setColor(QPalette::WindowText, PlatformColors::separator());
    divider->setPalette(line);
    c->addWidget(divider);
    c->addWidget(buildSliders());
    c->addWidget(buildRatio());
    c->addSpacing(int(Spacing::lg));
    c->addStretch(1);
    setWidget(column);
    viewport()->setAutoFillBackground(false);

    connect(&state, &VideoEditorState::backgroundChanged, this, &VideoBackgroundSidebarView::refresh);
    // The orientation is synced before the refresh because refresh() passes m_orientation to the
    // ratio section; the other way round it would show the orientation of the previous preset.
    connect(&state, &VideoEditorState::exportSettingsChanged, this, [this] {
        syncAspectRatioOrientationWithExportPreset();
        refresh();
    });
    // The signals report later changes only, so the document's present values are brought in by
    // hand once.
    syncAspectRatioOrientationWithExportPreset();
    refresh();
}

// Runs at every show, not just the first, so each step in it has to bear repetition.
void VideoBackgroundSidebarView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The built-in list loads once per process; the manager skips it when it has it.
    m_services.wallpapers.loadDefaultWallpapers();
    syncAspectRatioOrientationWithExportPreset();
    refresh();
}

// ---- choices

void VideoBackgroundSidebarView::chooseBackground(const BackgroundStyle& style) {
    // A positive padding is kept, however small, and only zero is replaced: 10 stays 10, 0 becomes
    // 24. Style and padding go to the document in a single call, so there is no moment with a
    // background hidden behind the video.
    const double padding = m_state.backgroundPadding();
    m_state.setBackground(style, padding > 0 ? padding : visibleBackgroundPadding);
}

// Padding is cleared along with the style, so the next background starts from the default again:
// 80, then none, then a gradient gives 24, not 80.
void VideoBackgroundSidebarView::chooseNone() {
    m_state.setBackground(BackgroundStyle::None{}, 0);
}

void VideoBackgroundSidebarView::chooseWallpaper(const QUrl& url) {
    chooseBackground(BackgroundStyle::Wallpaper{url});
}

// A cancelled dialog, or a file the manager gives no item for, leaves the background as it is. The
// item's own URL is stored rather than the picked one, because removeCustomWallpaper() later
// compares the background with that item URL.
void VideoBackgroundSidebarView::addCustomWallpaper() {
    m_services.dialogs.chooseImageFile(
        window(), EditorDoor::answer(this, this, [this](const std::optional<QUrl>& url) {
            if (!url)
                return;
            if (const auto item = m_services.wallpapers.addCustomWallpaper(*url))
                chooseWallpaper(item->fullImageURL);
        }));
}

// The URL is copied first, since `item` is a reference and might point into the list that the
// removal changes. The background falls back to none only if it was using this very wallpaper.
void VideoBackgroundSidebarView::removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item) {
    const QUrl url = item.fullImageURL;
    m_services.wallpapers.removeCustomWallpaper(item);
    const auto* wallpaper = m_state.backgroundStyle().as<BackgroundStyle::Wallpaper>();
    if (wallpaper && wallpaper->url == url)
        chooseNone();
}

// Worked out from the export preset at each call instead of being stored, so the selected ratio
// cannot drift from the document.
std::optional<AspectRatioOption> VideoBackgroundSidebarView::selectedAspectRatioOption() const {
    return DimensionRules::selectedAspectRatioOption(m_state.exportSettings().dimensionPreset);
}

// Uses m_orientation as it stands, so a caller that wants another orientation must set it
// beforehand.
void VideoBackgroundSidebarView::applyBackgroundRatio(AspectRatioOption option) {
    m_state.updateExportSettings(DimensionRules::applyingBackgroundRatio(
        m_state.exportSettings(), option, m_orientation, m_state.naturalSize()));
}

// Does nothing when the preset matches no ratio, or when the ratio has no landscape and portrait
// variants to choose between.
void VideoBackgroundSidebarView::reapplySelectedBackgroundRatioForCurrentOrientation() {
    const auto selected = selectedAspectRatioOption();
    if (selected && supportsOrientation(*selected))
        applyBackgroundRatio(*selected);
}

// A preset that implies no orientation leaves the last one in place, so a portrait choice survives
// it.
void VideoBackgroundSidebarView::syncAspectRatioOrientationWithExportPreset() {
    if (const auto orientation =
            DimensionRules::orientationForPreset(m_state.exportSettings().dimensionPreset))
        m_orientation = *orientation;
}

// The field is set first because reapplying reads it. The refresh is explicit because, with no
// ratio to reapply, the export settings stay untouched and no signal would update the picker.
void VideoBackgroundSidebarView::chooseOrientation(AspectRatioOrientation orientation) {
    m_orientation = orientation;
    reapplySelectedBackgroundRatioForCurrentOrientation();
    refresh();
}

// ---- sections

QWidget* VideoBackgroundSidebarView::buildGradients() {
    m_gradients = new SidebarGradientSection;
    connect(m_gradients, &SidebarGradientSection::chosen, this,
            [this](GradientPreset preset) { chooseBackground(BackgroundStyle::Gradient{preset}); });
    return m_gradients;
}

QWidget* VideoBackgroundSidebarView::buildWallpapers() {
    // The callbacks are matched by position: choose, remove, add.
    m_wallpapers = new SidebarWallpaperSection(
        m_services.wallpapers,
        {[this](const QUrl& url) { chooseWallpaper(url); },
         [this](const SystemWallpaperManager::WallpaperItem& item) { removeCustomWallpaper(item); },
         [this] { addCustomWallpaper(); }});
    return m_wallpapers;
}

QWidget* VideoBackgroundSidebarView::buildColors() {
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::colors(), section));
    // The getter gives no colour for any other kind of background, so no swatch stands for a
    // gradient or wallpaper. The setter ignores an empty colour, so the grid can set a background
    // but not take one away.
    Binding<std::optional<QColor>> binding{
        [this]() -> std::optional<QColor> {
            if (const auto* solid = m_state.backgroundStyle().as<BackgroundStyle::SolidColor>())
                return solid->color;
            return std::nullopt;
        },
        [this](std::optional<QColor> colour) {
            if (colour)
                chooseBackground(BackgroundStyle::SolidColor{*colour});
        }};
    m_colorGrid = new CompactColorSwatchGrid(std::move(binding), m_services.palette, section);
    c->addWidget(m_colorGrid);
    return section;
}

QWidget* VideoBackgroundSidebarView::buildSliders() {
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    // Going down to 0 keeps the style: a gradient at 0 is still a gradient and returns when the
    // padding rises. On no background, 0 leaves none, while 40 gives white with 40.
    m_paddingRow = new CompactSliderRow(
        L10n::Common::padding(), 0, 300, [this] { return m_state.backgroundPadding(); },
        [this](double v) {
            // Padding on no background needs something to show: white, in the same step.
            const bool none = m_state.backgroundStyle().isNone();
            m_state.setBackground(v > 0 && none
                                      ? BackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)})
                                      : m_state.backgroundStyle(),
                                  v);
        },
        {}, section);
    // Shadow and corners each write one value and, unlike padding, put no white in place of a
    // missing background.
    m_shadowRow = new CompactSliderRow(
        L10n::Common::shadow(), 0, 1, [this] { return m_state.backgroundShadowIntensity(); },
        [this](double v) { m_state.setBackgroundShadowIntensity(v); }, {}, section);
    m_cornersRow = new CompactSliderRow(
        L10n::Common::corners(), 0, 60, [this] { return m_state.backgroundCornerRadius(); },
        [this](double v) { m_state.setBackgroundCornerRadius(v); }, {}, section);
    c->addWidget(m_paddingRow);
    c->addWidget(m_shadowRow);
    c->addWidget(m_cornersRow);
    return section;
}

QWidget* VideoBackgroundSidebarView::buildRatio() {
    m_ratios = new SidebarRatioSection;
    connect(m_ratios, &SidebarRatioSection::orientationChosen, this,
            &VideoBackgroundSidebarView::chooseOrientation);
    connect(m_ratios, &SidebarRatioSection::ratioChosen, this,
            &VideoBackgroundSidebarView::applyBackgroundRatio);
    return m_ratios;
}

// The buttons belong to their section. This view keeps no list of its own, so a caller gets what
// the section holds at the time of the call.
QList<GradientPresetButton*> VideoBackgroundSidebarView::gradientButtons() const {
    return m_gradients->buttons();
}

QList<DefaultWallpaperButton*> VideoBackgroundSidebarView::wallpaperButtons() const {
    return m_wallpapers->wallpaperButtons();
}

AddWallpaperButton* VideoBackgroundSidebarView::addWallpaperButton() const {
    return m_wallpapers->addButton();
}

QWidget* VideoBackgroundSidebarView::wallpaperLoadingRow() const {
    return m_wallpapers->loadingRow();
}

QList<AspectRatioOptionButton*> VideoBackgroundSidebarView::ratioButtons() const {
    return m_ratios->ratioButtons();
}

QList<QAbstractButton*> VideoBackgroundSidebarView::orientationButtons() const {
    return m_ratios->orientationButtons();
}

// Copies from the document to the controls only. It runs inside the document's change signals, so
// a write to the document from here could set them off again.
void VideoBackgroundSidebarView::refresh() {
    const BackgroundStyle& style = m_state.backgroundStyle();
    const bool none = style.isNone();
    SidebarPillButton::Look look;
    look.fill = none ? withOpacity(PlatformColors::accent(), 0.3) : SidebarColors::itemDefault();
    look.border = none ? PlatformColors::accent() : QColor(Qt::transparent);
    look.borderWidth = Size::strokeSelected;
    look.text = SidebarColors::labelPrimary();
    look.font = Typography::labelMedium();
    look.verticalPadding = int(Spacing::sm);
    look.cornerRadius = Size::radiusSm;
    look.centred = true;
    m_none->setLook(look);
    const auto* gradient = style.as<BackgroundStyle::Gradient>();
    // The empty value matters as much as the preset: once a wallpaper or colour is chosen, it is
    // what clears the gradient's selection. The wallpaper section below works the same way.
    m_gradients->setSelected(gradient ? std::optional(gradient->preset) : std::nullopt);
    const auto* wallpaper = style.as<BackgroundStyle::Wallpaper>();
    m_wallpapers->setSelectedURL(wallpaper ? std::optional(wallpaper->url) : std::nullopt);
    // The grid and the sliders take no argument because they read the document through the getters
    // they were built with.
    m_colorGrid->refresh();
    m_paddingRow->refresh();
    m_shadowRow->refresh();
    m_cornersRow->refresh();
    m_ratios->set(selectedAspectRatioOption(), m_orientation);
}
