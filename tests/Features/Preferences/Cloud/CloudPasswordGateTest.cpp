/*
 * Covers the password gate in front of protected cloud actions and the settings model that opens
 * it. The gate tests replace the verifier and the wait with closures that record their arguments,
 * so delays are checked without being waited for. The settings tests use a fixture that answers
 * the two keyring questions, whether a password is required and what to export. An action there
 * goes from the check to the gate or straight to its run, and the tests follow it through the
 * model's flags.
 */
#include "Features/Preferences/Cloud/CloudPasswordGateModel.h"
#include "Features/Preferences/Cloud/CloudSettingsModel.h"

#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Kind = CloudPasswordVerificationResult::Kind;
using Action = CloudSettingsModel::ProtectedAction;

// The delay is zero below three failures, then the failures minus two, capped at 30 seconds. So 3
// gives 1, 10 gives 8, 32 reaches 30 and 500 stays there.
TEST(CloudPasswordGate, DelaysGrowAfterThreeFailuresUpToThirtySeconds) {
    const std::pair<int, int> table[] = {{0, 0}, {1, 0},  {2, 0},   {3, 1},
                                         {4, 2}, {10, 8}, {32, 30}, {500, 30}};
    for (const auto& [failures, seconds] : table)
        EXPECT_EQ(CloudPasswordGateModel::delaySeconds(failures), seconds) << failures;
}

TEST(CloudPasswordGate, WrongPasswordsCountAndTheFourthTryWaits) {
    QList<int> waits;
    QStringList tried;
    CloudPasswordGateModel::Dependencies deps;
    // The expected password has spaces around it, so a gate that trimmed the input would never be
    // verified.
    deps.verify = [&](QString password) -> QCoro::Task<CloudPasswordVerificationResult> {
        tried << password;
        co_return CloudPasswordVerificationResult{password == " right " ? Kind::verified : Kind::incorrect,
                                                  {}};
    };
    // Records the requested milliseconds and returns at once.
    deps.wait = [&](int ms) -> QCoro::Task<void> {
        waits << ms;
        co_return;
    };
    auto gate = CloudPasswordGateModel::make(deps);
    bool verified = false;
    gate->onVerified = [&] { verified = true; };

    gate->verify(); // an empty field does nothing
    EXPECT_TRUE(tried.isEmpty());
    // The delay before a try depends on the failures so far, here 0, 1 and 2. All of these give
    // zero seconds, and then the wait is not called at all.
    for (int i = 1; i <= 3; ++i) {
        gate->password = "wrong";
        gate->verify();
        ASSERT_TRUE(waitUntil([&] { return !gate->isVerifying; }));
        EXPECT_EQ(gate->errorMessage,
                  QString("Incorrect password. Please try again. (%1 failed attempts)").arg(i));
        // A wrong password is cleared from the field, so each round has to type it again.
        EXPECT_TRUE(gate->password.isEmpty());
    }
    EXPECT_TRUE(waits.isEmpty());
    // A sheet opened again keeps the count: its first try waits.
    deps.failures = gate->failureCount();
    auto again = CloudPasswordGateModel::make(deps);
    again->onVerified = [&] { verified = true; };
    again->password = " right ";
    again->verify();
    ASSERT_TRUE(waitUntil([&] { return verified; }));
    // Three failures came before this try, which gives one second, or 1000 ms, even though the
    // password is right.
    EXPECT_EQ(waits, QList<int>({1000}));
    EXPECT_EQ(tried.last(), " right ") << "compared as typed";
    EXPECT_EQ(again->attempts(), 0) << "the right password starts the count afresh";
}

// A failure to read the keyring says nothing about the password, so it shows its own text and must
// not bring the delays closer.
TEST(CloudPasswordGate, AnUnreadableKeyringShowsItsMessageWithoutCounting) {
    CloudPasswordGateModel::Dependencies deps;
    deps.verify = [](QString) -> QCoro::Task<CloudPasswordVerificationResult> {
        co_return CloudPasswordVerificationResult{Kind::failure, "Keyring locked"};
    };
    deps.wait = [](int) -> QCoro::Task<void> { co_return; };
    auto gate = CloudPasswordGateModel::make(deps);
    gate->password = "x";
    gate->verify();
    ASSERT_TRUE(waitUntil([&] { return !gate->isVerifying; }));
    EXPECT_EQ(gate->errorMessage, "Keyring locked");
    EXPECT_EQ(gate->attempts(), 0);
}

// The closures capture this object and read its fields when they run, so a test can set them after
// construction, but the fixture must stay where it was built.
struct PaneFixture {
    std::optional<bool> required; // nothing: the keyring answer has not come yet
    int exports = 0;
    std::optional<CloudError> exportError;
    int exportDelayMs = 0;
    std::shared_ptr<CloudSettingsModel> model;

    PaneFixture() {
        CloudSettingsModel::Dependencies deps;
        // No answer yet is treated as a required password, so an unknown state keeps the gate
        // closed.
        deps.requiresPassword = [this]() -> QCoro::Task<bool> { co_return required.value_or(true); };
        deps.exportPayload = [this]() -> QCoro::Task<CloudResult<CloudCredentialTransferPayload>> {
            // Counted before the wait, so an export that was started twice would show even while
            // the first is still running.
            ++exports;
            // The keyring answers later, as it does from its worker thread.
            QTimer timer;
            timer.setSingleShot(true);
            // Even a delay of 0 goes through the event loop, so the export finishes after the call
            // that started it has returned.
            timer.start(exportDelayMs);
            auto timeout = qCoro(timer).waitForTimeout();
            co_await timeout;
            if (exportError)
                co_return std::unexpected(*exportError);
            co_return CloudCredentialTransferPayload{};
        };
        model = CloudSettingsModel::make(deps);
    }
};

// Three separate panes: no password runs the action at once, a required one parks it until the
// gate is passed, and a cancelled gate discards it.
TEST(CloudSettingsModel, TheGateOpensUnlessTheKeyringConfirmsNoPassword) {
    {
        PaneFixture pane;
        pane.required = false; // a confirmed absence
        pane.model->beginProtectedAction(Action::editCredentials);
        ASSERT_TRUE(waitUntil([&] { return !pane.model->isCheckingGate; }));
        EXPECT_TRUE(pane.model->isEditing);
        EXPECT_FALSE(pane.model->showPasswordGate);
        EXPECT_FALSE(pane.model->pendingProtectedAction);
    }
    {
        PaneFixture pane;
        pane.required = true; // also what an unreadable keyring answers
        pane.model->beginProtectedAction(Action::exportCredentials);
        ASSERT_TRUE(waitUntil([&] { return !pane.model->isCheckingGate; }));
        EXPECT_TRUE(pane.model->showPasswordGate);
        EXPECT_EQ(pane.exports, 0);
        // The action is remembered while the gate is open, and the export has not been started.
        EXPECT_EQ(pane.model->pendingProtectedAction, Action::exportCredentials);
        // Stands in for the step after a correct password: it closes the gate and runs the
        // remembered action.
        pane.model->performPendingProtectedAction();
        EXPECT_FALSE(pane.model->showPasswordGate);
        ASSERT_TRUE(waitUntil([&] { return !pane.model->isPreparingExport; }));
        EXPECT_TRUE(pane.model->showExportSheet);
        EXPECT_EQ(pane.exports, 1);
    }
    {
        PaneFixture pane;
        pane.required = true;
        pane.model->beginProtectedAction(Action::editCredentials);
        ASSERT_TRUE(waitUntil([&] { return !pane.model->isCheckingGate; }));
        pane.model->cancelGate();
        // Cancelling has cleared the remembered action, so this call finds nothing to run.
        pane.model->performPendingProtectedAction();
        EXPECT_FALSE(pane.model->isEditing) << "a cancelled action never runs";
    }
}

// Calls the action directly, past the gate, so only the export's own failure is tested.
TEST(CloudSettingsModel, AFailedExportShowsTheErrorAndOpensNoSheet) {
    PaneFixture pane;
    pane.exportError = CloudError::notConfigured();
    pane.model->performProtectedAction(Action::exportCredentials);
    ASSERT_TRUE(waitUntil([&] { return !pane.model->isPreparingExport; }));
    EXPECT_EQ(pane.model->transferAlertMessage, CloudError::notConfigured().localizedDescription());
    EXPECT_FALSE(pane.model->showExportSheet);
}

// While the keyring is read for an archive the pane's actions wait, and the answer arrives once.
TEST(CloudSettingsModel, AnExportBeingPreparedHoldsBackFurtherActions) {
    PaneFixture pane;
    // With no password required, the gate cannot be the reason why the edit below does not start.
    pane.required = false;
    // Long enough for both further calls to arrive while the first export is still running.
    pane.exportDelayMs = 100;
    pane.model->performProtectedAction(Action::exportCredentials);
    EXPECT_TRUE(pane.model->isPreparingExport);
    EXPECT_FALSE(pane.model->showExportSheet);
    // This export and the edit after it are dropped, not queued: after the first one ends, the
    // count is still 1 and no editing has begun.
    pane.model->performProtectedAction(Action::exportCredentials);
    pane.model->beginProtectedAction(Action::editCredentials);
    ASSERT_TRUE(waitUntil([&] { return !pane.model->isPreparingExport; }));
    EXPECT_TRUE(pane.model->showExportSheet);
    EXPECT_EQ(pane.exports, 1);
    EXPECT_FALSE(pane.model->isEditing);
}

} // namespace
