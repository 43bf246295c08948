#pragma once

#include "AnnotateSidebarSnapshot.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class AddWallpaperButton;
class ColorPaletteStore;
class SidebarDialogs;
class BlurredBackgroundEffectButton;
class CompactColorSwatchGrid;
class CompactSliderRow;
class DefaultWallpaperButton;
class GradientPresetButton;
class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QVBoxLayout;
class SidebarTileGrid;
class SidebarGradientSection;
class SidebarRatioSection;
class SidebarWallpaperSection;

// The editor's framing column: canvas presets, backgrounds, padding, shadow and corners, aspect
// ratio and alignment, and the combine and mockup controls in their modes. Every control writes
// straight into the document. The column refreshes only when its snapshot of the document changes
// (checked once per event-loop turn after a change signal), so annotation edits never reach it;
// the blurred, wallpaper, mockup and combine parts follow their own sources.
class AnnotateSidebarView : public QScrollArea {
    Q_OBJECT
public:
    enum class Section {
        presets,
        gradients,
        wallpapers,
        blurred,
        colors,
        sliders,
        ratio,
        alignment,
        mockup,
        combine
    };

    AnnotateSidebarView(AnnotateState& state, SidebarDialogs& dialogs, SystemWallpaperManager& wallpapers,
                        ColorPaletteStore& paletteStore, QWidget* parent = nullptr);
    ~AnnotateSidebarView() override;

    const AnnotateSidebarSnapshot& snapshot() const { return m_snapshot; }
    // Sections refreshed so far for a changed snapshot.
    int refreshCount() const { return m_refreshCount; }
    // Compares a fresh snapshot now and refreshes when it differs.
    void refreshIfChanged();
    QWidget* section(Section section) const;
    // The sections shown now, in column order.
    QList<Section> visibleSections() const;

    // Presets.
    QAbstractButton* noneButton() const { return m_noneButton; }
    QAbstractButton* presetDropdownButton() const { return m_dropdownButton; }
    QAbstractButton* updatePresetButton() const { return m_updateButton; }
    bool isPresetDropdownPresented() const { return m_isPresetDropdownPresented; }
    void setPresetDropdownPresented(bool presented);
    QFrame* presetDropdown() const { return m_dropdown; }
    QAbstractButton* addPresetButton() const { return m_addPresetButton; }
    void handleCreatePreset();
    void handleUpdatePreset();
    void handleDeletePreset(const AnnotateCanvasPreset& preset);
    void informPresetLimit();
    void informPresetUnsaved();
    // The trimmed name typed; nothing runs on Cancel or an empty name.
    void promptForPresetName(const QString& title, const QString& message, const QString& defaultValue,
                             const std::function<void(const QString&)>& named);

    // Backgrounds.
    QList<GradientPresetButton*> gradientButtons() const;
    QList<DefaultWallpaperButton*> wallpaperButtons() const;
    AddWallpaperButton* addWallpaperButton() const;
    QList<BlurredBackgroundEffectButton*> blurredButtons() const;
    CompactColorSwatchGrid* colorGrid() const { return m_colorGrid; }
    QWidget* wallpaperLoadingRow() const;
    void selectGradient(GradientPreset preset);
    void selectWallpaper(const QUrl& url);
    void removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item);
    void addWallpaper();
    void selectBlurredEffect(BlurredBackgroundEffect effect);
    bool isBlurredEffectSelected(BlurredBackgroundEffect effect) const;

    // Framing.
    CompactSliderRow* paddingRow() const { return m_paddingRow; }
    CompactSliderRow* shadowRow() const { return m_shadowRow; }
    CompactSliderRow* cornersRow() const { return m_cornersRow; }
    QList<QAbstractButton*> ratioButtons() const;
    // The narrowest column whose ratio tiles show every label whole, in the current language,
    // in either orientation and in the selected (bold) look.
    int requiredColumnWidth() const;
    QList<QAbstractButton*> orientationButtons() const;
    QList<QAbstractButton*> alignmentCells() const;
    // The grid's click: the alignment written, then the alignment rule.
    void chooseAlignment(ImageAlignment alignment);

private:
    void build();
    QWidget* buildPresetSection();
    QWidget* buildGradientSection();
    QWidget* buildWallpaperSection();
    QWidget* buildBlurredSection();
    QWidget* buildColorSection();
    QWidget* buildSlidersSection();
    QWidget* buildRatioSection();
    QWidget* buildAlignmentSection();
    void scheduleSnapshotCheck();
    void refresh();
    void refreshPresets();
    void rebuildPresetDropdown();
    void refreshGradients();
    void refreshWallpaperSelection();
    void refreshBlurred();
    void refreshFraming();
    void bumpPaddingForBackground();

    QPointer<AnnotateState> m_state;
    SidebarDialogs& m_dialogs;
    SystemWallpaperManager& m_wallpapers;
    ColorPaletteStore& m_paletteStore;
    AnnotateSidebarSnapshot m_snapshot;
    int m_refreshCount = 0;
    bool m_checkPending = false;
    bool m_isPresetDropdownPresented = false;

    QVBoxLayout* m_column = nullptr;
    QHash<Section, QWidget*> m_sections;
    QWidget* m_mockupDivider = nullptr;

    QAbstractButton* m_noneButton = nullptr;
    QAbstractButton* m_dropdownButton = nullptr;
    QAbstractButton* m_updateButton = nullptr;
    QFrame* m_dropdown = nullptr;
    QAbstractButton* m_addPresetButton = nullptr;

    SidebarGradientSection* m_gradientSection = nullptr;
    SidebarWallpaperSection* m_wallpaperSection = nullptr;
    SidebarTileGrid* m_blurredGrid = nullptr;
    CompactColorSwatchGrid* m_colorGrid = nullptr;

    CompactSliderRow* m_paddingRow = nullptr;
    CompactSliderRow* m_shadowRow = nullptr;
    CompactSliderRow* m_cornersRow = nullptr;
    SidebarRatioSection* m_ratioSection = nullptr;
    QList<QAbstractButton*> m_alignmentCells;
};
