#pragma once

#include "PermissionRowStatus.h"

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;
class PermissionRow;
class TolvButton;

// The permissions page: five rows (screen recording and the save folder required, microphone,
// accessibility and notifications optional), read again when shown and when the application
// becomes active. Next is offered only while both required ones are usable.
class PermissionsView : public QWidget {
public:
    enum class ScreenRecording { notGranted, granted, blockedByIdentity };
    enum class Notifications { unavailable, notDetermined, authorized, denied };
    enum class Row { screenRecording, saveFolder, microphone, accessibility, notifications };

    // Every state as last read.
    struct Snapshot {
        ScreenRecording screenRecording = ScreenRecording::notGranted;
        bool hasScreenRecordingPermission = false;
        bool saveFolder = false;
        bool microphone = false;
        bool accessibility = false;
        Notifications notifications = Notifications::notDetermined;
        bool operator==(const Snapshot&) const = default;
    };
    struct Services {
        // Reads every state; `done` may be called later, once.
        std::function<void(std::function<void(Snapshot)> done)> read;
        // The one action of a row that is not granted (ask, pick a folder, open the settings).
        std::function<void(Row row, const Snapshot& current)> act;
    };

    struct RowModel {
        Row row;
        QString icon;
        QString title;
        QString description;
        bool required;
        PermissionRowStatus status;
    };
    static QList<RowModel> rows(const Snapshot& snapshot,
                                const OnboardingLocalizationController& localization);
    static bool requiredPermissionsGranted(const Snapshot& snapshot) {
        return snapshot.hasScreenRecordingPermission && snapshot.saveFolder;
    }

    PermissionsView(Services services, const std::function<void()>& onBack,
                    const std::function<void()>& onNext, const OnboardingLocalizationController& localization,
                    QWidget* parent = nullptr);

    Snapshot snapshot() const { return m_snapshot; }
    TolvButton* nextButton() const { return m_next; }
    // Reads every state again; an answer that arrives after a newer read was started is dropped.
    void refreshPermissions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(const Snapshot& snapshot);

    Services m_services;
    const OnboardingLocalizationController& m_localization;
    Snapshot m_snapshot;
    quint64 m_generation = 0;
    QList<PermissionRow*> m_rows;
    TolvButton* m_next = nullptr;
};
