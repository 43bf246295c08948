/*
 * Drives the cloud credential form against a fake set of services and checks which of them ran, in
 * what order and with which values. A save goes through validation, storing, the bucket's expiry
 * rule, the optional password and the usage refresh, and then tells the host. The fake logs these
 * steps in one list, and an error set on it makes the matching step fail. Most tests share a
 * fixture whose form keeps pointers into the fake and the defaults, and they wait on the form's
 * busy flags before they look at results.
 */
#include "Features/Preferences/Cloud/CloudCredentialFormModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudSettings.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The services behind the form, recording what they were asked in order.
struct FakeCloud {
    // Steps are appended as they start, so a failing step is still listed and the list ends where
    // the save stopped.
    QStringList calls;
    // For this and the errors below, empty means that the step succeeds. They are read when the
    // step runs, so a test may set them after the form is made.
    std::optional<CloudError> validateError;
    std::optional<CloudError> saveError;
    std::optional<CloudError> lifecycleError;
    std::optional<CloudError> passwordError;
    std::optional<CloudError> authorizeError;
    std::optional<CloudError> emailError;
    bool passwordConfigured = false;
    // What the save step received, recorded before its outcome is decided and therefore filled
    // even when the save is made to fail.
    CloudConfiguration savedConfig;
    QString savedAccessKey;
    std::optional<QString> savedToken;
    int onSaveCalls = 0;

    // An error wins and the value is dropped. The overload below serves results of void, which
    // have no value to pass.
    template <typename T> static CloudResult<T> outcome(const std::optional<CloudError>& error, T value) {
        if (error)
            return std::unexpected(*error);
        return value;
    }
    static CloudResult<void> outcome(const std::optional<CloudError>& error) {
        if (error)
            return std::unexpected(*error);
        return {};
    }

    // The closures keep the address of this object and of the defaults, so both must outlive the
    // model. Assigning a fresh FakeCloud to the same variable keeps that address valid while it
    // clears the log and the errors.
    CloudCredentialFormModel::Dependencies deps(UserDefaults& defaults) {
        CloudCredentialFormModel::Dependencies d;
        // None of the coroutines in this function awaits anything, so each one runs to its end
        // without going back to the event loop.
        d.validate = [this](CloudConfiguration, QString, QString,
                            std::optional<QString>) -> QCoro::Task<CloudResult<void>> {
            calls << "validate";
            co_return outcome(validateError);
        };
        d.save = [this](CloudConfiguration config, QString key, QString,
                        std::optional<QString> token) -> QCoro::Task<CloudResult<void>> {
            calls << "save";
            savedConfig = config;
            savedAccessKey = key;
            savedToken = token;
            co_return outcome(saveError);
        };
        d.applyLifecycleRule = [this](CloudConfiguration config, QString,
                                      QString) -> QCoro::Task<CloudResult<void>> {
            // The one lifecycle step is logged under two names, chosen by the expiry: permanent
            // gives "removeRule", a limited time such as day1 gives "applyRule".
            calls << (CloudExpire::isPermanent(config.expireTime) ? "removeRule" : "applyRule");
            co_return outcome(lifecycleError);
        };
        d.savePassword = [this](QString) -> QCoro::Task<CloudResult<void>> {
            calls << "savePassword";
            co_return outcome(passwordError);
        };
        d.hasPasswordConfigured = [this] { return passwordConfigured; };
        d.refreshUsage = [this] { calls << "refreshUsage"; };
        d.authorize = [this](QString, QString) -> QCoro::Task<CloudResult<GoogleDriveTokens>> {
            calls << "authorize";
            // The two tokens have different texts so that a test can tell which one went to the
            // email lookup and which one was saved.
            co_return outcome(authorizeError, GoogleDriveTokens{"access", "refresh", 3600});
        };
        d.fetchUserEmail = [this](QString token) -> QCoro::Task<CloudResult<QString>> {
            // The token is part of the entry, which lets a test see that the lookup used the
            // access token.
            calls << "email:" + token;
            co_return outcome(emailError, QStringLiteral("me@example.com"));
        };
        d.defaults = &defaults;
        // No pause before the host is told, so the tests don't sit through it.
        d.onSaveDelayMs = 0;
        return d;
    }
};

// Member order matters: the defaults need the temporary home, and the form is made from the fake
// and the defaults. Destruction runs in reverse, so the fixture lets go of the form before the
// things its closures point to.
class CloudCredentialFormModelTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeCloud cloud;
    std::shared_ptr<CloudCredentialFormModel> form = CloudCredentialFormModel::make(cloud.deps(defaults));

    // Sets neither the provider nor the expiry. Tests that use it rely on a new form starting with
    // a provider that takes these keys and with an expiry that is not permanent.
    void fillS3() {
        form->accessKey = "AKIA";
        form->secretKey = "secret";
        form->bucket = "bucket";
        form->region = "us-east-1";
    }
    // Runs a save to its end: the form is idle again and the host was told, when it was to be.
    void save() {
        // Set again on every call because some tests replace the form between two saves.
        form->onSave = [this] { ++cloud.onSaveCalls; };
        form->saveAndTest();
        ASSERT_TRUE(waitUntil([&] { return !form->isValidating; }));
        // Only a successful save tells the host, after its pause.
        waitUntil([&] { return cloud.onSaveCalls > 0 || !form->validationSuccess; }, 5000);
    }
};

// S3 needs a region and R2 an endpoint, and neither can stand in for the other. Drive ignores
// bucket and region but needs a finished authorization.
TEST_F(CloudCredentialFormModelTest, ValidityFollowsTheProviderAndTheTrimmingRules) {
    struct Case {
        const char* name;
        CloudProviderType provider;
        QString accessKey, secretKey, bucket, region, endpoint;
        bool authorized;
        bool valid;
    };
    const CloudProviderType s3 = CloudProviderType::awsS3, r2 = CloudProviderType::cloudflareR2,
                            drive = CloudProviderType::googleDrive;
    // Two different trims show here. An S3 key of "  \t" trims to nothing and blocks the form,
    // while "\n" survives and counts as filled. The Drive id loses line breaks too, so the same
    // "\n" leaves it empty and the form invalid even when authorized.
    const Case cases[] = {
        {"complete S3", s3, "k", "s", "b", "us-east-1", "", false, true},
        {"S3 key of spaces", s3, "  \t", "s", "b", "us-east-1", "", false, false},
        {"S3 key of a line break counts as filled", s3, "\n", "s", "b", "us-east-1", "", false, true},
        {"S3 region of spaces", s3, "k", "s", "b", "   ", "", false, false},
        {"S3 empty region", s3, "k", "s", "b", "", "https://s3.example", false, false},
        {"S3 empty bucket", s3, "k", "s", "", "us-east-1", "", false, false},
        {"R2 without endpoint", r2, "k", "s", "b", "us-east-1", "", false, false},
        {"R2 with endpoint and no region", r2, "k", "s", "b", "", "https://acct.r2.example", false, true},
        {"Drive without authorization", drive, "id", "secret", "", "", "", false, false},
        {"Drive authorized", drive, "id", "secret", "", "", "", true, true},
        {"Drive id of a line break", drive, "\n", "secret", "", "", "", true, false},
    };
    for (const Case& c : cases) {
        auto model = CloudCredentialFormModel::make(cloud.deps(defaults));
        model->providerType = c.provider;
        // The S3 and Drive fields get the same text, so one table column serves whichever pair the
        // provider reads.
        model->accessKey = model->googleClientId = c.accessKey;
        model->secretKey = model->googleClientSecret = c.secretKey;
        model->bucket = c.bucket;
        model->region = c.region;
        model->endpoint = c.endpoint;
        model->authorizationSuccess = c.authorized;
        EXPECT_EQ(model->isFormValid(), c.valid) << c.name;
    }
}

// The order of the checks is mismatch, then length, then whether a missing password has to be
// confirmed. Nothing may reach the services until all of them have passed.
TEST_F(CloudCredentialFormModelTest, HandleSaveChecksThePasswordBeforeAnythingRuns) {
    struct Case {
        const char* name;
        QString password, confirmation;
        bool existing, skipped;
        std::optional<QString> error;
        bool alert;
        bool saves;
    };
    const QString mismatch = "Protection passwords do not match.";
    const QString tooShort = "Protection password must be at least 4 characters.";
    // "abc" against "abd" is both too short and different, and the mismatch is the one reported.
    // Length counts characters as a reader sees them: two flags take 8 UTF-16 units but count as 2
    // and are refused, while the emoji text takes 17 units and counts as 4. With no password
    // typed, an existing one or an earlier skip lets the save go ahead without the question.
    const Case cases[] = {
        {"mismatch wins over length", "abc", "abd", false, false, mismatch, false, false},
        {"three characters", "abc", "abc", false, false, tooShort, false, false},
        {"four characters", "abcd", "abcd", false, false, std::nullopt, false, true},
        {"four emoji are four characters", "👍🏽🇫🇷👨‍👩‍👧x",
         "👍🏽🇫🇷👨‍👩‍👧x", false, false, std::nullopt, false, true},
        {"two flags are two characters", "🇫🇷🇩🇪", "🇫🇷🇩🇪", false, false, tooShort, false, false},
        {"no password asks first", "", "", false, false, std::nullopt, true, false},
        {"existing password", "", "", true, false, std::nullopt, false, true},
        {"skipped before", "", "", false, true, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        // The log is shared by all the cases, so a "validate" left by an earlier one would look
        // like a save in this one.
        cloud.calls.clear();
        // Written for each case, because the defaults outlive the model and would carry the
        // previous answer over.
        defaults.set(CloudSettings::passwordSkipped.name(), c.skipped);
        auto model = CloudCredentialFormModel::make(cloud.deps(defaults));
        model->accessKey = "k";
        model->secretKey = "s";
        model->bucket = "b";
        model->protectionPassword = c.password;
        model->confirmProtectionPassword = c.confirmation;
        model->hasExistingPassword = c.existing;
        model->handleSave();
        // A refused case starts no save, so this wait passes at once.
        ASSERT_TRUE(waitUntil([&] { return !model->isValidating; })) << c.name;
        EXPECT_EQ(model->validationError, c.error) << c.name;
        EXPECT_EQ(model->showSkipPasswordWarning, c.alert) << c.name;
        // Validation is the first step of a save, so its presence in the log shows whether one was
        // started.
        EXPECT_EQ(cloud.calls.contains("validate"), c.saves) << c.name;
    }
}

// The choice is stored before the outcome is known, so a user who corrects a wrong key is not
// asked about the password again.
TEST_F(CloudCredentialFormModelTest, SkippingThePasswordIsRememberedEvenWhenTheSaveFails) {
    fillS3();
    cloud.validateError = CloudError::invalidCredentials();
    form->skipPasswordAndSave();
    ASSERT_TRUE(waitUntil([&] { return !form->isValidating; }));
    EXPECT_TRUE(defaults.boolValue(CloudSettings::passwordSkipped.name()));
    // There is still no password, so only the remembered skip can keep the question away here.
    form->handleSave();
    EXPECT_FALSE(form->showSkipPasswordWarning);
}

TEST_F(CloudCredentialFormModelTest, ASuccessfulSaveStoresThenSetsTheRuleThenTellsTheHost) {
    fillS3();
    // The line break is removed before storing, although the validity check would count a lone
    // line break as a filled key.
    form->accessKey = " AKIA\n";
    // A blank endpoint has to be saved as no endpoint, not as an empty or blank string.
    form->endpoint = "  ";
    form->protectionPassword = form->confirmProtectionPassword = "pass";
    // Storing a password has to undo an earlier skip. The key is then gone from the defaults
    // altogether, not just set to false.
    defaults.set(CloudSettings::passwordSkipped.name(), true);
    save();
    // The whole list is compared, which fixes the order: the credentials are stored before the
    // bucket is touched, and usage is refreshed last.
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save", "applyRule", "savePassword", "refreshUsage"}));
    EXPECT_TRUE(form->validationSuccess);
    EXPECT_FALSE(form->validationError);
    EXPECT_EQ(cloud.onSaveCalls, 1);
    EXPECT_EQ(cloud.savedAccessKey, "AKIA");
    EXPECT_EQ(cloud.savedConfig.endpoint, std::nullopt);
    EXPECT_EQ(cloud.savedToken, std::nullopt);
    EXPECT_TRUE(form->hasExistingPassword);
    EXPECT_FALSE(defaults.hasStoredValue(CloudSettings::passwordSkipped.name()));
}

// A permanent expiry changes the lifecycle step but not its place between storing and refreshing.
// With no password typed, the password step is left out.
TEST_F(CloudCredentialFormModelTest, PermanentRemovesOurRule) {
    fillS3();
    form->expireTime = CloudExpireTime::permanent;
    form->hasExistingPassword = true;
    save();
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save", "removeRule", "refreshUsage"}));
}

// Four rounds, one for each step that can fail. A failed validation, store or password ends the
// save with an error and the host is not told. A failed lifecycle rule only raises a warning, and
// the save still counts as successful.
TEST_F(CloudCredentialFormModelTest, FailuresStopAtTheirStep) {
    fillS3();
    cloud.validateError = CloudError::invalidCredentials();
    save();
    EXPECT_EQ(cloud.calls, QStringList({"validate"})) << "a failed test stores nothing";
    EXPECT_EQ(form->validationError, CloudError::invalidCredentials().localizedDescription());
    EXPECT_EQ(cloud.onSaveCalls, 0);

    // Clearing the fake in place and making a new form gives the next round an empty log and no
    // leftover messages or flags.
    cloud = {};
    form = CloudCredentialFormModel::make(cloud.deps(defaults));
    fillS3();
    cloud.saveError = CloudError::keychainError("denied");
    save();
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save"})) << "the bucket stays as it was";
    EXPECT_EQ(form->validationError, CloudError::keychainError("denied").localizedDescription());
    EXPECT_FALSE(form->validationSuccess);

    cloud = {};
    form = CloudCredentialFormModel::make(cloud.deps(defaults));
    fillS3();
    // Keys may be allowed to upload but not to change the bucket's rules. The save therefore goes
    // on past this error to the refresh and tells the host.
    cloud.lifecycleError = CloudError::uploadFailed(403, "AccessDenied");
    save();
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save", "applyRule", "refreshUsage"}));
    EXPECT_TRUE(form->validationSuccess);
    EXPECT_TRUE(form->showLimitedPermissionWarning);
    EXPECT_EQ(cloud.onSaveCalls, 1);

    cloud = {};
    form = CloudCredentialFormModel::make(cloud.deps(defaults));
    fillS3();
    form->protectionPassword = form->confirmProtectionPassword = "pass";
    cloud.passwordError = CloudError::keychainError("locked");
    save();
    // The configuration is already stored when the password fails, which is why the message says
    // so. The usage refresh comes later and is not reached.
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save", "applyRule", "savePassword"}));
    EXPECT_EQ(form->validationError, "Configuration saved, but password setup failed: " +
                                         CloudError::keychainError("locked").localizedDescription());
    EXPECT_FALSE(form->validationSuccess);
    EXPECT_EQ(cloud.onSaveCalls, 0);
}

// Drive takes its expiry as permanent whatever the form holds: day1 goes in, permanent is saved,
// and neither "applyRule" nor "removeRule" is logged.
TEST_F(CloudCredentialFormModelTest, DriveSavesPermanentWithTheTokenAndSetsNoRule) {
    form->providerType = CloudProviderType::googleDrive;
    form->googleClientId = " id ";
    form->googleClientSecret = "secret";
    form->googleFolderName = "";
    form->expireTime = CloudExpireTime::day1;
    form->hasExistingPassword = true;
    // Authorization fetches the tokens first and then uses the access token to look up the email
    // address.
    form->startGoogleAuthorization();
    ASSERT_TRUE(waitUntil([&] { return !form->isAuthorizing; }));
    EXPECT_TRUE(form->authorizationSuccess);
    EXPECT_EQ(form->googleUserEmail, "me@example.com");
    EXPECT_TRUE(cloud.calls.contains("email:access"));
    ASSERT_TRUE(form->isFormValid());
    // Drops the authorization entries so that the list below holds the steps of the save alone.
    cloud.calls.clear();
    save();
    EXPECT_EQ(cloud.calls, QStringList({"validate", "save", "refreshUsage"}));
    EXPECT_EQ(cloud.savedConfig.expireTime, CloudExpireTime::permanent);
    // An empty folder name is allowed for Drive and is saved unchanged in the bucket field.
    EXPECT_EQ(cloud.savedConfig.bucket, "");
    EXPECT_EQ(cloud.savedAccessKey, "id");
    // The refresh token is the one kept, not the access token that served the email lookup.
    EXPECT_EQ(cloud.savedToken, "refresh");
}

// The refresh token is put in the form before the email lookup, while success is set only after
// it. Validity follows the success flag, so a token alone does not make the form valid.
TEST_F(CloudCredentialFormModelTest, AFailedEmailLookupKeepsTheTokenButNotTheAuthorization) {
    form->providerType = CloudProviderType::googleDrive;
    form->googleClientId = "id";
    form->googleClientSecret = "secret";
    cloud.emailError = CloudError::invalidCredentials();
    form->startGoogleAuthorization();
    ASSERT_TRUE(waitUntil([&] { return !form->isAuthorizing; }));
    EXPECT_FALSE(form->authorizationSuccess);
    EXPECT_EQ(form->googleRefreshToken, "refresh");
    EXPECT_TRUE(form->validationError);
    EXPECT_FALSE(form->isFormValid());
}

// For a Drive archive the general fields take on other roles: access key to client id, secret key
// to client secret, bucket to folder name.
TEST_F(CloudCredentialFormModelTest, AnImportedDriveArchiveFillsTheClientFromItsKeys) {
    // The archive carries no email address, so importing has to leave this one as it is, while the
    // old error below is cleared.
    form->googleUserEmail = "before@example.com";
    form->validationError = "old";
    CloudCredentialTransferPayload payload;
    payload.configuration.providerType = CloudProviderType::googleDrive;
    payload.configuration.bucket = "Shots";
    payload.accessKey = "client-id";
    payload.secretKey = "client-secret";
    form->applyImportedPayload(payload);
    EXPECT_EQ(form->googleClientId, "client-id");
    EXPECT_EQ(form->googleClientSecret, "client-secret");
    EXPECT_EQ(form->googleFolderName, "Shots");
    EXPECT_FALSE(form->authorizationSuccess) << "no refresh token: authorize first";
    EXPECT_FALSE(form->isFormValid());
    EXPECT_FALSE(form->validationError);
    EXPECT_EQ(form->googleUserEmail, "before@example.com");

    // The refresh token is the only change from the first import, so it alone turns the form
    // valid.
    payload.googleRefreshToken = "token";
    form->applyImportedPayload(payload);
    EXPECT_TRUE(form->isFormValid());

    // An S3 archive switches the provider and leaves the Google fields alone.
    CloudCredentialTransferPayload s3;
    // The provider is not set here: a new payload starts as S3, which is what switches the form
    // back.
    s3.configuration.bucket = "b";
    s3.configuration.region = "r";
    s3.accessKey = "k";
    s3.secretKey = "s";
    form->applyImportedPayload(s3);
    EXPECT_EQ(form->providerType, CloudProviderType::awsS3);
    EXPECT_EQ(form->googleClientId, "client-id");
    EXPECT_TRUE(form->isFormValid());
}

// The save outlives the form's owner: the running step holds the model.
TEST_F(CloudCredentialFormModelTest, TheSaveFinishesAfterTheOwnerLetsGo) {
    fillS3();
    form->hasExistingPassword = true;
    // Kept in the test and not read through the form, because the test gives up its pointer before
    // the host is told.
    bool told = false;
    form->onSave = [&] { told = true; };
    form->saveAndTest();
    // Lets go of the fixture's reference. The callback can still arrive only if the save holds one
    // of its own.
    form.reset();
    EXPECT_TRUE(waitUntil([&] { return told; }));
}

} // namespace

namespace {

// An edit starts from the saved values, read later than the form opens; until they arrive the
// form says it is loading, and a form let go meanwhile still receives them safely.
TEST_F(CloudCredentialFormModelTest, AnEditFillsTheFieldsOnceTheSavedValuesArrive) {
    auto deps = cloud.deps(defaults);
    // The lambda captures nothing, so the suspended coroutine does not depend on the closure
    // staying alive.
    deps.loadSaved = []() -> QCoro::Task<std::optional<CloudManager::SavedCredentials>> {
        QTimer timer;
        timer.setSingleShot(true);
        // The 50 ms let loadExistingConfig return before the values exist, which is what makes the
        // loading state visible to the checks below.
        timer.start(50);
        auto timeout = qCoro(timer).waitForTimeout();
        co_await timeout;
        CloudConfiguration config;
        config.providerType = CloudProviderType::cloudflareR2;
        config.bucket = "shots";
        config.endpoint = "https://acct.r2.example";
        config.expireTime = CloudExpireTime::day30;
        co_return CloudManager::SavedCredentials{config, "AKIA", "secret", std::nullopt};
    };
    auto edit = CloudCredentialFormModel::make(deps);
    int loaded = 0;
    QObject::connect(edit.get(), &CloudCredentialFormModel::savedValuesLoaded, [&] { ++loaded; });
    edit->loadExistingConfig();
    EXPECT_TRUE(edit->isLoadingSaved);
    EXPECT_EQ(edit->accessKey, "");
    // The signal is awaited, not the loading flag, so the test also proves that it is sent. The
    // fields must be filled by then.
    ASSERT_TRUE(waitUntil([&] { return loaded == 1; }));
    EXPECT_FALSE(edit->isLoadingSaved);
    EXPECT_EQ(edit->providerType, CloudProviderType::cloudflareR2);
    EXPECT_EQ(edit->accessKey, "AKIA");
    EXPECT_EQ(edit->endpoint, "https://acct.r2.example");
    EXPECT_EQ(edit->expireTime, CloudExpireTime::day30);
    EXPECT_TRUE(edit->isFormValid());

    auto dropped = CloudCredentialFormModel::make(deps);
    // A weak pointer watches the form without keeping it alive, so it shows when the last real
    // owner is gone.
    std::weak_ptr<CloudCredentialFormModel> watch = dropped;
    dropped->loadExistingConfig();
    dropped.reset();
    EXPECT_FALSE(watch.expired()) << "the read holds the form until it ends";
    // Once the read has ended the form has to be freed. A reference cycle would make this wait run
    // out.
    EXPECT_TRUE(waitUntil([&] { return watch.expired(); }));
}

} // namespace
