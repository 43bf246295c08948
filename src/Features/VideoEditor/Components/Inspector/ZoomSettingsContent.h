#pragma once

#include "Features/VideoEditor/Models/ZoomType.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"

#include <QImage>
#include <QPointF>
#include <QUuid>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class VideoEditorState;
class ZoomCenterPicker;

// The zoom inspector: edits the selected zoom segment (mode, level, follow speed, focus margin,
// centre, enabled) and the editor-wide transition duration, and deletes the segment. Sliders move
// local copies and write once when released; presets and the centre write at once. The copies are
// taken again whenever the document's values change, whoever changed them.
class ZoomSettingsContent : public QWidget {
    Q_OBJECT
public:
    struct CenterPreset {
        QString name, icon;
        QPointF point;
    };
    struct TransitionPreset {
        QString title;
        double value;
    };
    static std::vector<CenterPreset> centerPresets();
    static std::vector<TransitionPreset> transitionPresets();
    static constexpr std::array zoomLevelPresets{1.5, 2.0, 2.5, 3.0};

    // What the inspector compares on every document change.
    struct LocalStateSnapshot {
        QUuid id;
        ZoomType zoomType;
        double zoomLevel;
        QPointF zoomCenter;
        double followSpeed, focusMargin, transitionDuration;
        bool operator==(const LocalStateSnapshot&) const = default;
    };

    // Each slider: its range, step and the resolution of its positions.
    struct SliderScale {
        double lower, upper, step;
        double shown; // the value shown and heard is value × shown (seconds as ms, fractions as %)
        static constexpr double resolution = 0.01;
        int position(double value) const;
        double value(int position) const; // stepped and clamped
    };
    static constexpr SliderScale zoomLevelScale{1, 4, 0.1, 1};
    static constexpr SliderScale transitionScale{0.15, 0.75, 0.05, 1000};
    static constexpr SliderScale followSpeedScale{0.2, 1.0, 0.05, 100};
    static constexpr SliderScale focusMarginScale{0.2, 0.9, 0.05, 100};

    static QString zoomDisplayValue(double level);         // "2x", "2.5x"
    static QString transitionDisplayValue(double seconds); // "400 ms"
    static QString percentDisplayValue(double fraction);   // "55%"
    static QString zoomPresetLabel(double level);          // "3.0x"
    static bool isCurrentZoomPreset(double level, double preset);
    static bool isCurrentTransitionPreset(double seconds, double preset);
    static bool isNearPreset(QPointF center, QPointF preset);

    explicit ZoomSettingsContent(VideoEditorState& state, const QImage& previewImage = {},
                                 QWidget* parent = nullptr);

    void setPreviewImage(const QImage& image);

    double localZoomLevel() const { return m_localZoomLevel; }
    QPointF localCenter() const { return m_localCenter; }
    double localFollowSpeed() const { return m_localFollowSpeed; }
    double localFocusMargin() const { return m_localFocusMargin; }
    double localTransitionDuration() const { return m_localTransitionDuration; }
    bool canSwitchSelectedSegmentToAuto() const;

    // The controls, for the window's tests and the accessibility tree.
    bool showsEmptyState() const;
    SidebarSlider* zoomLevelSlider() const { return m_zoomLevel.slider; }
    SidebarSlider* transitionSlider() const { return m_transition.slider; }
    SidebarSlider* followSpeedSlider() const { return m_followSpeed.slider; }
    SidebarSlider* focusMarginSlider() const { return m_focusMargin.slider; }
    QString zoomLevelText() const;
    QString transitionText() const;
    QString followSpeedText() const;
    QString focusMarginText() const;
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* autoButton() const { return m_auto; }
    QString badgeText() const;
    QString statusText() const; // the mode description, or the availability warning's title
    bool showsCenterSection() const;
    bool showsFollowSections() const;
    ZoomCenterPicker* centerPicker() const { return m_picker; }
    // Lit presets, by their labels: "3.0x", "Balanced", "Top Left".
    QStringList litPresets() const;
    QPushButton* presetButton(const QString& label) const;
    QPushButton* enableToggle() const { return m_enable; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    struct ValueSection {
        QWidget* box = nullptr;
        QLabel* value = nullptr;
        SidebarSlider* slider = nullptr;
        std::vector<std::pair<QPushButton*, double>> presets;
    };
    ValueSection addValueSection(QWidget* parent, const QString& caption, const SliderScale& scale,
                                 std::optional<std::pair<QString, QString>> endLabels,
                                 const QString& description, double& local,
                                 void (ZoomSettingsContent::*apply)());
    void buildMode(QWidget* form);
    void buildCenter(QWidget* form);
    void buildActions(QWidget* form);
    QWidget* buildEmptyState();

    std::optional<LocalStateSnapshot> localStateSnapshot() const;
    void documentChanged();
    void syncLocalState();
    void showValues();

    void applyZoomLevel();
    void applyFollowSpeed();
    void applyFocusMargin();
    void applyCenter(QPointF center);
    void applyZoomMode(ZoomType type);
    void applyTransitionDuration();

    VideoEditorState& m_state;
    double m_localZoomLevel = 2.0;
    QPointF m_localCenter{0.5, 0.5};
    double m_localFollowSpeed = 0.55;
    double m_localFocusMargin = 0.45;
    double m_localTransitionDuration = 0.4;
    std::optional<LocalStateSnapshot> m_snapshot;
    std::optional<double> m_syncedTransition;

    QWidget* m_empty = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_badge = nullptr;
    QPushButton *m_manual = nullptr, *m_auto = nullptr;
    QLabel* m_modeDescription = nullptr;
    QWidget* m_warning = nullptr;
    ValueSection m_zoomLevel, m_transition, m_followSpeed, m_focusMargin;
    QWidget* m_center = nullptr;
    ZoomCenterPicker* m_picker = nullptr;
    std::vector<std::pair<QPushButton*, QPointF>> m_centerPresets;
    QPushButton *m_enable = nullptr, *m_delete = nullptr;
};
