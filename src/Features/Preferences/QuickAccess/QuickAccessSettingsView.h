#pragma once

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QuickAccessActionConfigurationStore;
class QuickAccessActionCustomizationView;
class QuickAccessManager;
class QuickAccessSwipeActionStore;
class QuickAccessTrackpadSwipeModeStore;
class SettingRow;
class ToggleSettingBinding;
class UserDefaults;

// The Quick Access pane: the card preview and action list, then where the stack shows (a side,
// not a corner), the card size, and how the stack behaves: auto-close and its delay, opened items,
// the animation, sounds, dragging out, the two-finger swipe with its sensitivity and direction.
// Every control writes the stack's manager (which stores and applies it) or its store at once.
class QuickAccessSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        QuickAccessManager* manager = nullptr;
        QuickAccessTrackpadSwipeModeStore* swipeMode = nullptr;
        QuickAccessActionConfigurationStore* actions = nullptr;
        QuickAccessSwipeActionStore* swipeActions = nullptr;
        UserDefaults* defaults = nullptr; // the card's own sounds switch
    };
    static Dependencies standard();

    explicit QuickAccessSettingsView(Dependencies deps, QWidget* parent = nullptr);

    // The texts beside the sliders and under Auto-close, from whatever number is stored.
    static QString secondsLabel(double delay);
    static QString percentLabel(double sensitivity);
    static QString autoCloseDescription(bool enabled, double delay);

    QuickAccessActionCustomizationView* customization() const { return m_customization; }
    QComboBox* sidePicker() const { return m_side; }
    QSlider* sizeSlider() const { return m_size; }
    QCheckBox* floatingToggle() const { return m_floating; }
    QCheckBox* autoCloseToggle() const { return m_autoClose; }
    SettingRow* autoCloseRow() const { return m_autoCloseRow; }
    QCheckBox* hideOpenedToggle() const { return m_hideOpened; }
    QComboBox* animationPicker() const { return m_animation; }
    QAbstractButton* soundsToggle() const;
    QWidget* countdownRow() const { return m_countdownRow; }
    QSlider* delaySlider() const { return m_delay; }
    QLabel* delayLabel() const { return m_delayLabel; }
    QWidget* pauseRow() const { return m_pauseRow; }
    QCheckBox* pauseToggle() const { return m_pause; }
    QCheckBox* dragDropToggle() const { return m_dragDrop; }
    QCheckBox* swipeToggle() const { return m_swipe; }
    QWidget* sensitivityRow() const { return m_sensitivityRow; }
    QSlider* sensitivitySlider() const { return m_sensitivity; }
    QLabel* sensitivityLabel() const { return m_sensitivityLabel; }
    QWidget* trackpadSection() const { return m_trackpadSection; }
    QComboBox* trackpadPicker() const { return m_trackpad; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showSide();

    Dependencies m_deps;
    QuickAccessActionCustomizationView* m_customization = nullptr;
    QComboBox* m_side = nullptr;
    QSlider* m_size = nullptr;
    QCheckBox* m_floating = nullptr;
    QCheckBox* m_autoClose = nullptr;
    SettingRow* m_autoCloseRow = nullptr;
    QCheckBox* m_hideOpened = nullptr;
    QComboBox* m_animation = nullptr;
    ToggleSettingBinding* m_sounds = nullptr;
    QWidget* m_countdownRow = nullptr;
    QSlider* m_delay = nullptr;
    QLabel* m_delayLabel = nullptr;
    QWidget* m_pauseRow = nullptr;
    QCheckBox* m_pause = nullptr;
    QCheckBox* m_dragDrop = nullptr;
    QCheckBox* m_swipe = nullptr;
    QWidget* m_sensitivityRow = nullptr;
    QSlider* m_sensitivity = nullptr;
    QLabel* m_sensitivityLabel = nullptr;
    QWidget* m_trackpadHeader = nullptr;
    QWidget* m_trackpadSection = nullptr;
    QComboBox* m_trackpad = nullptr;
    // Rows under Auto-close and under Two-finger Swipe, each with the separator above it.
    QList<QWidget*> m_autoCloseRows;
    QList<QWidget*> m_swipeRows;
};
