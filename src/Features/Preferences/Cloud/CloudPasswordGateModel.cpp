/*
 * Checks a typed password through injected functions and makes repeated wrong tries wait. verify()
 * copies the text and starts run(), which sits out the current delay, awaits the check, and then
 * either calls onVerified or leaves an error message for the sheet. The failure count sits behind
 * a shared pointer, so models made from standard() read and raise the same number. isVerifying
 * stays true from the start of a try until its result, the wait included, and canVerify() refuses
 * a second try meanwhile.
 */
#include "CloudPasswordGateModel.h"

#include "Shared/Localization/Texts/CloudSettings.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTimer>
#include <QtConcurrentRun>

CloudPasswordGateModel::Dependencies CloudPasswordGateModel::standard() {
    Dependencies deps;
    deps.verify = [](QString password) -> QCoro::Task<CloudPasswordVerificationResult> {
        auto job =
            QtConcurrent::run([password] { return CloudPasswordService::shared().checkRecord(password); });
        auto checked = co_await job;
        co_return CloudPasswordService::shared().finishVerification(checked);
    };
    deps.wait = [](int ms) -> QCoro::Task<void> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        auto timeout = qCoro(timer).waitForTimeout();
        co_await timeout;
    };
    static const auto failures = std::make_shared<int>(0);
    deps.failures = failures;
    return deps;
}

CloudPasswordGateModel::CloudPasswordGateModel(Dependencies deps) : m_deps(std::move(deps)) {
    if (!m_deps.failures)
        m_deps.failures = std::make_shared<int>(0);
}

std::shared_ptr<CloudPasswordGateModel> CloudPasswordGateModel::make(Dependencies deps) {
    return std::shared_ptr<CloudPasswordGateModel>(new CloudPasswordGateModel(std::move(deps)));
}

int CloudPasswordGateModel::delaySeconds(int failures) {
    // With three free attempts, 2 failures give 0 seconds, 3 give 1, 10 give 8, and from 32 on the
    // result stays at 30.
    return std::clamp(failures - (freeAttempts - 1), 0, maximumDelaySeconds);
}

void CloudPasswordGateModel::verify() {
    if (!canVerify())
        return;
    isVerifying = true;
    const QString typed = password;
    Q_EMIT changed();
    run(shared_from_this(), typed);
}

QCoro::Task<void> CloudPasswordGateModel::run(std::shared_ptr<CloudPasswordGateModel> self, QString typed) {
    if (const int delay = delaySeconds(*self->m_deps.failures); delay > 0) {
        auto waiting = self->m_deps.wait(delay * 1000);
        co_await waiting;
    }
    auto verifying = self->m_deps.verify(typed);
    const CloudPasswordVerificationResult result = co_await verifying;
    self->isVerifying = false;
    switch (result.kind) {
    case CloudPasswordVerificationResult::Kind::verified:
        *self->m_deps.failures = 0;
        self->errorMessage.reset();
        Q_EMIT self->changed();
        if (self->onVerified)
            self->onVerified();
        co_return;
    case CloudPasswordVerificationResult::Kind::incorrect:
        ++*self->m_deps.failures;
        self->errorMessage = L10n::CloudSettings::incorrectPasswordAttempts(*self->m_deps.failures);
        break;
    case CloudPasswordVerificationResult::Kind::failure:
        self->errorMessage = result.message;
        break;
    }
    // Wrong and failed checks both empty the field for a new try, but only a wrong password raises
    // the count.
    self->password.clear();
    Q_EMIT self->changed();
}
