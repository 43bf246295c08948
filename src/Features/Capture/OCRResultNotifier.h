#pragma once

#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Notifications/OCRCaptureOutcome.h"

#include <QCoroTask>
#include <QString>
#include <functional>

class UserDefaults;

// Reports how a text capture or extraction ended: as a desktop notification when the user has
// switched them on, else (or when the desktop did not take it) as a toast.
class OCRResultNotifier {
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        // True when the desktop took the notification.
        std::function<QCoro::Task<bool>(QString title, QString body)> post;
        // Bottom centre, 2.5 s, regular, with its symbol.
        std::function<void(const QString& message, AppToastStyle style)> showToast;
    };

    explicit OCRResultNotifier(Dependencies deps);
    static OCRResultNotifier& shared();

    // Returns at once; a notification is posted by a task on the main thread.
    void report(const OCRCaptureOutcome& outcome);
    // Only a stored Boolean true counts.
    static bool isEnabled(const UserDefaults& defaults);

private:
    QCoro::Task<void> post(OCRCaptureOutcome outcome);
    void showFallback(const OCRCaptureOutcome& outcome, bool notificationsEnabled);

    Dependencies m_deps;
};
