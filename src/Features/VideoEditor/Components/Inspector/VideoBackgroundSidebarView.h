#pragma once

#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/BackgroundStyle.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QScrollArea>

#include <optional>

class AddWallpaperButton;
class ColorPaletteStore;
class SidebarDialogs;
class AspectRatioOptionButton;
class CompactColorSwatchGrid;
class CompactSliderRow;
class DefaultWallpaperButton;
class GradientPresetButton;
class QAbstractButton;
class QVBoxLayout;
class QWidget;
class SidebarPillButton;
class SidebarGradientSection;
class SidebarRatioSection;
class SidebarWallpaperSection;
class VideoEditorState;

// How the recording is framed: no background, a gradient, a wallpaper or a colour, with padding,
// shadow and corners, and the canvas ratio (the export preset) in landscape or portrait. Every
// choice goes straight into the document; the orientation is the panel's own.
class VideoBackgroundSidebarView : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        SystemWallpaperManager& wallpapers;
        ColorPaletteStore& palette;
        SidebarDialogs& dialogs; // the open panel of "Add wallpaper"
    };

    // The process's wallpaper service, palette and dialogs.
    explicit VideoBackgroundSidebarView(VideoEditorState& state, QWidget* parent = nullptr);
    VideoBackgroundSidebarView(VideoEditorState& state, Services services, QWidget* parent = nullptr);

    // A gradient, wallpaper or colour on a padding of at least 24 (one undo step).
    void chooseBackground(const BackgroundStyle& style);
    void chooseNone();
    void applyBackgroundRatio(AspectRatioOption option);
    void reapplySelectedBackgroundRatioForCurrentOrientation();
    void syncAspectRatioOrientationWithExportPreset();
    // The orientation picker's choice.
    void chooseOrientation(AspectRatioOrientation orientation);
    void addCustomWallpaper();
    void removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item);
    std::optional<AspectRatioOption> selectedAspectRatioOption() const;
    AspectRatioOrientation aspectRatioOrientation() const { return m_orientation; }

    QWidget* content() const { return widget(); }
    SidebarPillButton* noneButton() const { return m_none; }
    QList<GradientPresetButton*> gradientButtons() const;
    QList<DefaultWallpaperButton*> wallpaperButtons() const;
    AddWallpaperButton* addWallpaperButton() const;
    QWidget* wallpaperLoadingRow() const;
    CompactColorSwatchGrid* colorGrid() const { return m_colorGrid; }
    CompactSliderRow* paddingRow() const { return m_paddingRow; }
    CompactSliderRow* shadowRow() const { return m_shadowRow; }
    CompactSliderRow* cornersRow() const { return m_cornersRow; }
    QList<AspectRatioOptionButton*> ratioButtons() const;
    QList<QAbstractButton*> orientationButtons() const;

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* buildGradients();
    QWidget* buildWallpapers();
    QWidget* buildColors();
    QWidget* buildSliders();
    QWidget* buildRatio();
    void refresh();
    void chooseWallpaper(const QUrl& url);

    VideoEditorState& m_state;
    Services m_services;
    AspectRatioOrientation m_orientation = AspectRatioOrientation::horizontal;
    SidebarPillButton* m_none = nullptr;
    SidebarGradientSection* m_gradients = nullptr;
    SidebarWallpaperSection* m_wallpapers = nullptr;
    CompactColorSwatchGrid* m_colorGrid = nullptr;
    CompactSliderRow* m_paddingRow = nullptr;
    CompactSliderRow* m_shadowRow = nullptr;
    CompactSliderRow* m_cornersRow = nullptr;
    SidebarRatioSection* m_ratios = nullptr;
};
