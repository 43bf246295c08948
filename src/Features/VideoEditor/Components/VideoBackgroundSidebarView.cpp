/*
 * Builds the scrolling sidebar that picks what surrounds the video: background style, padding,
 * shadow, corners and export ratio. A click or drag writes to the editor state, and the state's
 * change signals lead back to refresh(), which reads the state again and marks the matching
 * controls. The one choice stored here is m_orientation, which follows the export preset whenever
 * that preset has an orientation. Wallpaper tiles mirror the lists of a manager: its signals
 * rebuild them, and showing the view asks it to load.
 */
#include "VideoBackgroundSidebarView.h"

#include "Features/Annotate/Components/AddWallpaperButton.h"
#include "Features/Annotate/Components/AnnotateSidebarDialogs.h"
#include "Features/Annotate/Components/AspectRatioOptionButton.h"
#include "Features/Annotate/Components/CompactColorSwatchGrid.h"
#include "Features/Annotate/Components/CompactSliderRow.h"
#include "Features/Annotate/Components/CustomWallpaperButton.h"
#include "Features/Annotate/Components/GradientPresetButton.h"
#include "Features/Annotate/Components/SidebarPillButton.h"
#include "Features/Annotate/Components/SidebarSectionHeader.h"
#include "Features/Annotate/Components/SidebarTileGrid.h"
#include "Features/Annotate/Services/AnnotateColorPaletteStore.h"
#include "Features/VideoEditor/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "VideoExportDimensionRules.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace DimensionRules = VideoExportDimensionRules;

namespace {

// The padding a background needs to show around the video.
constexpr double visibleBackgroundPadding = 24;

// Passing the section to the layout's constructor installs the layout on it, so callers just add
// widgets. The zero margins leave the outer spacing to the sidebar's own column.
QVBoxLayout* sectionColumn(QWidget* section) {
    auto* c = new QVBoxLayout(section);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    return c;
}

} // namespace

// Delegates with the shared services, so both constructors run the same set-up; the other one lets
// a caller hand in its own manager, palette and dialogs.
VideoBackgroundSidebarView::VideoBackgroundSidebarView(VideoEditorState& state, QWidget* parent)
    : VideoBackgroundSidebarView(state,
                                 {SystemWallpaperManager::shared(), AnnotateColorPaletteStore::shared(),
                                  AnnotateSidebarDialogs::standard()},
                                 parent) {}

VideoBackgroundSidebarView::VideoBackgroundSidebarView(VideoEditorState& state, Services services,
                                                       QWidget* parent)
    : QScrollArea(parent), m_state(state), m_services(services) {
    setAccessibleName(QStringLiteral("VideoBackgroundSidebarView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it and everything laid out in it.
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* c = new QVBoxLayout(column);
    const int md = int(Spacing::md);
    c->setContentsMargins(md, md, md, md);
    c->setSpacing(md);

    m_none = new SidebarPillButton(column);
    m_none->setText(L10n::Common::none());
    m_none->setAccessibleName(L10n::Common::none());
    connect(m_none, &QAbstractButton::clicked, this, &VideoBackgroundSidebarView::chooseNone);
    c->addWidget(m_none);
    c->addWidget(buildGradients());
    c->addWidget(buildWallpapers());
    c->addWidget(buildColors());
    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette line = divider->palette();
    // A plain frame draws its line in the WindowText colour, so that role is what gives the
    // divider its colour.
    line.setColor(QPalette::WindowText, PlatformColors::separator());
    divider->setPalette(line);
    c->addWidget(divider);
    c->addWidget(buildSliders());
    c->addWidget(buildRatio());
    c->addSpacing(int(Spacing::lg));
    c->addStretch(1);
    setWidget(column);
    viewport()->setAutoFillBackground(false);

    // The background choices and sliders don't call refresh() themselves; a new style reaches the
    // tiles through this signal, also when something else in the editor changed it.
    connect(&state, &VideoEditorState::backgroundChanged, this, &VideoBackgroundSidebarView::refresh);
    // The orientation is synced first because refresh() reads m_orientation for the orientation
    // buttons and the ratio tiles. In the other order they would show the previous orientation.
    connect(&state, &VideoEditorState::exportSettingsChanged, this, [this] {
        syncAspectRatioOrientationWithExportPreset();
        refresh();
    });
    SystemWallpaperManager& wallpapers = m_services.wallpapers;
    connect(&wallpapers, &SystemWallpaperManager::defaultWallpapersChanged, this,
            &VideoBackgroundSidebarView::rebuildWallpapers);
    connect(&wallpapers, &SystemWallpaperManager::customWallpapersChanged, this,
            &VideoBackgroundSidebarView::rebuildWallpapers);
    connect(&wallpapers, &SystemWallpaperManager::isLoadingChanged, this,
            [this] { m_wallpaperLoading->setVisible(m_services.wallpapers.isLoading()); });
    syncAspectRatioOrientationWithExportPreset();
    refresh();
}

void VideoBackgroundSidebarView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The built-in list loads once per process; the manager skips it when it has it.
    m_services.wallpapers.loadDefaultWallpapers();
    // The same sync and refresh as in the constructor, so the controls match the state each time
    // the sidebar appears.
    syncAspectRatioOrientationWithExportPreset();
    refresh();
}

// ---- choices

void VideoBackgroundSidebarView::chooseBackground(const BackgroundStyle& style) {
    // Keeps a padding the user has already set and falls back to 24 when there is none: with
    // padding 40 a new gradient keeps 40, with padding 0 it gets 24. Style and padding go to the
    // state in one call, so they change together.
    const double padding = m_state.backgroundPadding();
    m_state.setBackground(style, padding > 0 ? padding : visibleBackgroundPadding);
}

void VideoBackgroundSidebarView::chooseNone() {
    // The padding is cleared along with the style. A background chosen afterwards therefore starts
    // from 24 again, not from the padding used before: 40, then none, then a gradient gives 24.
    m_state.setBackground(BackgroundStyle::None{}, 0);
}

void VideoBackgroundSidebarView::chooseWallpaper(const QUrl& url) {
    chooseBackground(BackgroundStyle::Wallpaper{url});
}

void VideoBackgroundSidebarView::addCustomWallpaper() {
    const auto url = m_services.dialogs.chooseImageFile(window());
    // An empty result means no file was picked, and the background stays as it is.
    if (!url)
        return;
    // The picture is applied only if the manager returns an item for it, and then by the item's
    // URL, which is also what the wallpaper tiles are built from and compared with.
    if (const auto item = m_services.wallpapers.addCustomWallpaper(*url))
        chooseWallpaper(item->fullImageURL);
}

void VideoBackgroundSidebarView::removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item) {
    // Copied before the removal: item is a reference into the tile's own callback, and removing
    // the wallpaper can rebuild the grid that holds that tile. The URL is still needed afterwards
    // for the comparison.
    const QUrl url = item.fullImageURL;
    m_services.wallpapers.removeCustomWallpaper(item);
    // The background is reset only when it shows the removed picture; another wallpaper, a
    // gradient or a colour is left alone.
    const auto* wallpaper = m_state.backgroundStyle().as<BackgroundStyle::Wallpaper>();
    if (wallpaper && wallpaper->url == url)
        chooseNone();
}

std::optional<AspectRatioOption> VideoBackgroundSidebarView::selectedAspectRatioOption() const {
    // Derived from the export preset on each call, so there is no second copy to keep in step. It
    // is empty when the preset matches no ratio option.
    return DimensionRules::selectedAspectRatioOption(m_state.exportSettings().dimensionPreset);
}

void VideoBackgroundSidebarView::applyBackgroundRatio(AspectRatioOption option) {
    // The new settings are worked out from the present ones, the option, the current orientation
    // and the recording's natural size. m_orientation must therefore be up to date before this is
    // called.
    m_state.updateExportSettings(DimensionRules::applyingBackgroundRatio(
        m_state.exportSettings(), option, m_orientation, m_state.naturalSize()));
}

void VideoBackgroundSidebarView::reapplySelectedBackgroundRatioForCurrentOrientation() {
    // Turning the orientation changes the export only if a ratio is selected and that ratio
    // supports orientations. Otherwise the new orientation is just remembered for the next ratio
    // click.
    const auto selected = selectedAspectRatioOption();
    if (selected && supportsOrientation(*selected))
        applyBackgroundRatio(*selected);
}

void VideoBackgroundSidebarView::syncAspectRatioOrientationWithExportPreset() {
    // A preset without an orientation leaves m_orientation untouched, so the user's last choice
    // survives switching to such a preset.
    if (const auto orientation =
            DimensionRules::orientationForPreset(m_state.exportSettings().dimensionPreset))
        m_orientation = *orientation;
}

void VideoBackgroundSidebarView::chooseOrientation(AspectRatioOrientation orientation) {
    // Must be set before the ratio is reapplied, which reads it. The explicit refresh() is needed
    // for the case where no ratio is reapplied: the state is not touched then, so no signal would
    // update the buttons.
    m_orientation = orientation;
    reapplySelectedBackgroundRatioForCurrentOrientation();
    refresh();
}

// ---- sections

QWidget* VideoBackgroundSidebarView::buildGradients() {
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::gradients(), section));
    m_gradientGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
    // The tiles follow the order of the enum's cases, and each click handler captures its own
    // preset by value.
    for (GradientPreset preset : EnumCases<GradientPreset>::all) {
        auto* tile = new GradientPresetButton(preset, false);
        tile->setAccessibleName(toRaw(preset));
        connect(tile, &QAbstractButton::clicked, this,
                [this, preset] { chooseBackground(BackgroundStyle::Gradient{preset}); });
        m_gradientGrid->addTile(tile);
    }
    c->addWidget(m_gradientGrid);
    return section;
}

QWidget* VideoBackgroundSidebarView::buildWallpapers() {
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::wallpapers(), section));
    m_wallpaperGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
    m_addWallpaper = new AddWallpaperButton;
    connect(m_addWallpaper, &QAbstractButton::clicked, this, &VideoBackgroundSidebarView::addCustomWallpaper);
    // The add tile is created once and stays in the grid for good; rebuildWallpapers() spares it
    // and places the pictures ahead of it.
    m_wallpaperGrid->addTile(m_addWallpaper);
    c->addWidget(m_wallpaperGrid);
    m_wallpaperLoading = new QWidget(section);
    auto* row = new QHBoxLayout(m_wallpaperLoading);
    row->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_wallpaperLoading);
    // An empty range turns the progress bar into a busy indicator, since no progress value is
    // available here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(24, 6);
    auto* text = new QLabel(L10n::AnnotateUI::loadingWallpapers(), m_wallpaperLoading);
    text->setFont(Typography::labelSmall());
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    text->setPalette(p);
    row->addWidget(spinner);
    row->addWidget(text, 1);
    // The signal reports only changes, so the starting visibility is read directly; the manager
    // may already be loading when the sidebar is built.
    m_wallpaperLoading->setVisible(m_services.wallpapers.isLoading());
    c->addWidget(m_wallpaperLoading);
    rebuildWallpapers();
    return section;
}

void VideoBackgroundSidebarView::rebuildWallpapers() {
    // Drops the picture tiles and keeps the add tile. The index then counts through both lists,
    // default pictures first: with 3 default and 2 custom ones the positions run from 0 to 4, and
    // the add tile comes after them.
    m_wallpaperGrid->removeTiles([this](QWidget* tile) { return tile != m_addWallpaper; });
    SystemWallpaperManager& wallpapers = m_services.wallpapers;
    qsizetype at = 0;
    for (const auto& item : wallpapers.defaultWallpapers()) {
        auto* tile = new DefaultWallpaperButton(item, false, wallpapers);
        // The URL is copied into the handler, because the loop's item is a reference into the
        // manager's list and the click comes much later.
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { chooseWallpaper(url); });
        m_wallpaperGrid->addTile(tile, at++);
    }
    for (const auto& item : wallpapers.customWallpapers()) {
        // The remove callback holds a copy of the whole item for the same reason;
        // removeCustomWallpaper() needs more than its URL.
        auto* tile = new CustomWallpaperButton(
            item.fullImageURL, false, [this, item] { removeCustomWallpaper(item); }, wallpapers);
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { chooseWallpaper(url); });
        m_wallpaperGrid->addTile(tile, at++);
    }
    refresh();
}

QWidget* VideoBackgroundSidebarView::buildColors() {
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::colors(), section));
    // Links the swatches to the state in both directions. Reading gives a colour only for a solid
    // background, so a gradient, a wallpaper or no background counts as no swatch selected.
    // Writing ignores an empty value, so the grid cannot clear the background this way.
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
    m_paddingRow = new CompactSliderRow(
        L10n::Common::padding(), 0, 300, [this] { return m_state.backgroundPadding(); },
        [this](double v) {
            // Padding on no background needs something to show: white, in the same step.
            const bool none = m_state.backgroundStyle().isNone();
            // White is put in only when there is no style and the value is above zero: none with
            // 12 becomes white with 12, while a gradient stays a gradient. Dragging back to 0
            // keeps the white style, as only chooseNone() removes it.
            m_state.setBackground(v > 0 && none
                                      ? BackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)})
                                      : m_state.backgroundStyle(),
                                  v);
        },
        {}, section);
    // Like the padding row, this one and the corners row take a getter and a setter in place of a
    // stored value, so their refresh() picks up changes made elsewhere.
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
    auto* section = new QWidget;
    auto* c = sectionColumn(section);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(int(Spacing::sm));
    header->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::backgroundRatio(), section));
    header->addStretch(1);
    m_orientationGroup = new QButtonGroup(section);
    // The group keeps one orientation checked at a time, and orientationButtons() gets its list
    // from it.
    m_orientationGroup->setExclusive(true);
    for (AspectRatioOrientation o : EnumCases<AspectRatioOrientation>::all) {
        auto* b = new QToolButton(section);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(22, 16);
        b->setIcon(QIcon(QPixmap::fromImage(
            SymbolImage::image(systemImageName(o), 12, SidebarColors::labelPrimary(), devicePixelRatioF()))));
        b->setToolTip(L10n::AnnotateUI::toggleAspectRatioOrientation());
        b->setAccessibleName(L10n::AnnotateUI::toggleAspectRatioOrientation());
        // This text is more than a description: refresh() compares it with the raw name of
        // m_orientation to decide which button is checked. Changing or translating it would break
        // the highlighting.
        b->setAccessibleDescription(toRaw(o));
        m_orientationGroup->addButton(b);
        // Connected to clicked, which setChecked() doesn't emit, so the checks made by refresh()
        // don't come back as a user's choice.
        connect(b, &QToolButton::clicked, this, [this, o] { chooseOrientation(o); });
        header->addWidget(b);
    }
    c->addLayout(header);
    m_ratioGrid = new SidebarTileGrid(3, GridConfig::gap, 30, section);
    for (AspectRatioOption option : EnumCases<AspectRatioOption>::all) {
        // Built unselected; refresh() later passes each button its selection together with the
        // current orientation.
        auto* b = new AspectRatioOptionButton(option, false, m_orientation);
        connect(b, &QAbstractButton::clicked, this, [this, option] { applyBackgroundRatio(option); });
        m_ratioGrid->addTile(b);
    }
    c->addWidget(m_ratioGrid);
    return section;
}

// The unchecked cast relies on buildGradients() putting nothing but GradientPresetButton tiles
// into this grid.
QList<GradientPresetButton*> VideoBackgroundSidebarView::gradientButtons() const {
    QList<GradientPresetButton*> out;
    for (QWidget* t : m_gradientGrid->tiles())
        out << static_cast<GradientPresetButton*>(t);
    return out;
}

// The cast is checked here because the wallpaper grid is mixed: the add tile sits in it as well
// and must be skipped.
QList<DefaultWallpaperButton*> VideoBackgroundSidebarView::wallpaperButtons() const {
    QList<DefaultWallpaperButton*> out;
    for (QWidget* t : m_wallpaperGrid->tiles())
        if (auto* b = qobject_cast<DefaultWallpaperButton*>(t))
            out << b;
    return out;
}

// As with the gradients, the plain cast holds as long as buildRatio() is the only place that fills
// this grid, with one type of tile.
QList<AspectRatioOptionButton*> VideoBackgroundSidebarView::ratioButtons() const {
    QList<AspectRatioOptionButton*> out;
    for (QWidget* t : m_ratioGrid->tiles())
        out << static_cast<AspectRatioOptionButton*>(t);
    return out;
}

QList<QAbstractButton*> VideoBackgroundSidebarView::orientationButtons() const {
    return m_orientationGroup->buttons();
}

// Reads everything from the state and m_orientation and changes neither, so it can run again after
// any change.
void VideoBackgroundSidebarView::refresh() {
    const BackgroundStyle& style = m_state.backgroundStyle();
    const bool none = style.isNone();
    SidebarPillButton::Look look;
    look.fill = none ? withOpacity(PlatformColors::accent(), 0.3) : SidebarColors::itemDefault();
    look.border = none ? PlatformColors::accent() : QColor(Qt::transparent);
    // The width is the same whether or not the button is selected; only the border's colour turns
    // transparent, so selecting it doesn't shift its contents.
    look.borderWidth = Size::strokeSelected;
    look.text = SidebarColors::labelPrimary();
    look.font = Typography::labelMedium();
    look.verticalPadding = int(Spacing::sm);
    look.cornerRadius = Size::radiusSm;
    look.centred = true;
    m_none->setLook(look);
    // Null when the style is not a gradient, which deselects every gradient tile. The wallpaper
    // tiles work the same way, with the URL as their identity.
    const auto* gradient = style.as<BackgroundStyle::Gradient>();
    for (GradientPresetButton* b : gradientButtons())
        b->setSelected(gradient && gradient->preset == b->preset());
    const auto* wallpaper = style.as<BackgroundStyle::Wallpaper>();
    for (DefaultWallpaperButton* b : wallpaperButtons())
        b->setSelected(wallpaper && wallpaper->url == b->item().fullImageURL);
    m_colorGrid->refresh();
    m_paddingRow->refresh();
    m_shadowRow->refresh();
    m_cornersRow->refresh();
    for (QAbstractButton* b : orientationButtons())
        b->setChecked(b->accessibleDescription() == toRaw(m_orientation));
    // An empty option compares unequal to every button's option, so a preset without a ratio
    // leaves all ratio buttons unselected.
    const auto selected = selectedAspectRatioOption();
    for (AspectRatioOptionButton* b : ratioButtons())
        b->set(selected == b->option(), m_orientation);
}
