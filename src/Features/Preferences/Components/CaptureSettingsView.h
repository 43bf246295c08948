#pragma once

#include "Platform/Foundation/Setting.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/Recording/RecordingMicrophoneDevices.h"
#include "Services/Notifications/SystemNotificationAuthorization.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class AnnotateCanvasPresetStore;
class AudioCapture;
class CustomOCRModelStore;
class OCRKeychainStoring;
class PreferencesManager;
class PreferencesOCRModelListView;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;
class SettingsForm;
class URLSessionProtocol;
class UserDefaults;
class ValuePickerSettingBinding;

// The capture pane: how captures are taken, named and saved, in four sub-panes (General,
// Rovozizoro, Recording, OCR) picked at its top. Only the chosen sub-pane's sections exist; each
// choice builds them anew. Every control writes its key or store at once.
class CaptureSettingsView : public QWidget {
    Q_OBJECT
public:
    enum class SubPane { general, screenshot, recording, ocr };

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        PreferencesManager* afterCapture = nullptr;
        AnnotateCanvasPresetStore* presets = nullptr;
        CustomOCRModelStore* customModels = nullptr;
        OCRKeychainStoring* keychain = nullptr;
        URLSessionProtocol* session = nullptr;
        AudioCapture* audio = nullptr;
        std::function<QCoro::Task<SystemNotificationAuthorization>()> notificationAuthorization;
        // The time the file-name previews are drawn for.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The colour dialog of the click highlight (no alpha); nothing when cancelled.
        // `picked` gets the colour chosen; it never runs on Cancel.
        std::function<void(const QColor& current, QWidget* parent, std::function<void(QColor)> picked)>
            chooseColor;
        // The dialogs of the model list; see PreferencesOCRModelListView.
        std::function<void(QWidget* parent, const QString& modelName, std::function<void(bool)> answered)>
            confirmModelRemoval;
        std::function<void(QWidget* parent, const QString& title, const QString& message)> showTestResult;
    };
    // The application's stores and services.
    static Dependencies standard();

    static QString title(SubPane pane);
    // The name a capture of `kind` would get now, as the Output Naming section previews it.
    static QString filenamePreview(CaptureOutputKind kind, const UserDefaults& defaults,
                                   const QDateTime& date);
    static QString screenshotFileExtension(const UserDefaults& defaults);
    static QString recordingFileExtension(const UserDefaults& defaults);

    explicit CaptureSettingsView(Dependencies deps, QWidget* parent = nullptr);

    SubPane selectedPane() const { return m_selected; }
    void selectPane(SubPane pane);
    QAbstractButton* segment(SubPane pane) const;
    // The titles of the sections that exist now, in order (the model list has its own).
    const QStringList& sectionTitles() const { return m_sectionTitles; }
    SettingsForm* form() const { return m_form; }
    // A control of the current sub-pane by its accessible name; null when it is not there.
    template <typename T> T* control(const QString& accessibleName) const {
        for (T* candidate : findChildren<T*>())
            if (candidate->accessibleName() == accessibleName)
                return candidate;
        return nullptr;
    }
    QLabel* label(const QString& text) const;

    const std::vector<RecordingMicrophoneDevice>& microphoneDevices() const { return m_microphoneDevices; }
    SystemNotificationAuthorization notificationAuthorization() const { return m_notificationAuthorization; }

    void resetOutputNamingDefaults();
    void resetMouseHighlightDefaults();
    void resetKeystrokeDefaults();

Q_SIGNALS:
    // The microphone list arrived (tests wait for it).
    void microphoneDevicesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* addSection(const QString& title);
    // A plain small button at the trailing edge of its own row ("Reset to Default").
    static QPushButton* addTrailingButton(QWidget* section, const QString& title);
    void buildSubPane();
    void buildGeneral();
    void buildOutputNaming();
    void buildAfterCapture();
    void buildScreenshot();
    void buildOCR();
    void buildRecording();
    void buildMouseHighlight();
    void buildKeystrokeOverlay();
    void buildAudio();
    void toggleRow(QWidget* section, const Setting<bool>& setting, const QString& icon, const QString& title,
                   const QString& description);
    QSlider* sliderRow(QWidget* section, const Setting<double>& setting, double lower, double upper,
                       double step, double resolution, const QString& icon, const QString& title,
                       const std::function<QString(double)>& describe);
    void updateNotificationHint();
    void updateMicrophonePicker();
    QCoro::Task<void> refreshNotificationAuthorization();
    QCoro::Task<void> refreshMicrophoneDevices();

    Dependencies m_deps;
    QButtonGroup* m_segments;
    QVBoxLayout* m_body;
    SettingsForm* m_form = nullptr;
    SubPane m_selected = SubPane::general;
    QStringList m_sectionTitles;
    SystemNotificationAuthorization m_notificationAuthorization = SystemNotificationAuthorization::authorized;
    std::vector<RecordingMicrophoneDevice> m_microphoneDevices;
    // Controls of the current sub-pane that later answers reach; gone with it.
    QPointer<QWidget> m_notificationHint;
    QPointer<QWidget> m_notificationHintSection;
    QPointer<ValuePickerSettingBinding> m_microphonePicker;
    int m_microphoneRequest = 0;
};
