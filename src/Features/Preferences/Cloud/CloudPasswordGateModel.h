#pragma once

#include "Services/Cloud/CloudPasswordService.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

// The password sheet in front of the saved credentials. It guards this settings view only: any
// program of the same login can read an unlocked keyring. After three wrong passwords each further
// try waits one second longer, up to 30 s.
class CloudPasswordGateModel : public QObject, public std::enable_shared_from_this<CloudPasswordGateModel> {
    Q_OBJECT
public:
    struct Dependencies {
        // Checks the password away from the main thread (a keyring read and PBKDF2).
        std::function<QCoro::Task<CloudPasswordVerificationResult>(QString password)> verify;
        // Waits `ms` before a try is checked; a timer in the application.
        std::function<QCoro::Task<void>(int ms)> wait;
        // Wrong passwords so far. Shared by every sheet of the process, so closing the sheet and
        // opening it again does not start the count afresh; a gate of its own when absent.
        std::shared_ptr<int> failures;
    };
    static Dependencies standard();
    static std::shared_ptr<CloudPasswordGateModel> make(Dependencies deps);

    static constexpr int freeAttempts = 3;
    static constexpr int maximumDelaySeconds = 30;
    // The wait before the next try after `failures` wrong passwords.
    static int delaySeconds(int failures);

    QString password;
    std::optional<QString> errorMessage;
    bool isVerifying = false;
    std::function<void()> onVerified;

    int attempts() const { return *m_deps.failures; }
    const std::shared_ptr<int>& failureCount() const { return m_deps.failures; }
    bool canVerify() const { return !password.isEmpty() && !isVerifying; }
    void verify();

Q_SIGNALS:
    void changed();

private:
    explicit CloudPasswordGateModel(Dependencies deps);
    static QCoro::Task<void> run(std::shared_ptr<CloudPasswordGateModel> self, QString password);
    Dependencies m_deps;
};
