#pragma once

#include "CloudError.h"
#include "CloudKeychainStore.h"

class CloudKeychainStore;
class UserDefaults;

struct CloudPasswordVerificationResult {
    enum class Kind { verified, incorrect, failure };
    Kind kind = Kind::incorrect;
    QString message; // failure: the text the prompt shows

    bool operator==(const CloudPasswordVerificationResult&) const = default;
};

// The optional password in front of the cloud credential screens. Keeps a salted PBKDF2 record of
// it in the keyring item passwordHash and the flag "cloud.passwordEnabled".
class CloudPasswordService {
public:
    static constexpr int iterations = 300'000;
    // A stored record asks for at most this much work.
    static constexpr qint64 maximumIterations = 10'000'000;

    CloudPasswordService(CloudKeychainStore& keychain, UserDefaults& defaults)
        : m_keychain(keychain), m_defaults(defaults) {}
    static CloudPasswordService& shared();

    bool shouldRequirePasswordForEdit();
    // shouldRequirePasswordForEdit in two halves: the keyring read, safe on a worker thread, then
    // the answer on the main thread.
    CloudKeychainReadOutcome requiresPasswordOffMain();
    bool finishRequiresPassword(const CloudKeychainReadOutcome& outcome);
    CloudResult<void> savePassword(const QString& password);
    // savePassword in two halves: PBKDF2 and the keyring write, safe on a worker thread, then the
    // setting on the main thread once they succeeded.
    CloudResult<void> storePasswordRecord(const QString& password);
    void finishPasswordSave();
    CloudPasswordVerificationResult verifyPassword(const QString& password);
    // verifyPassword in two halves: the keyring read and PBKDF2, safe on a worker thread, then the
    // settings and logs on the main thread.
    struct CheckedRecord {
        CloudKeychainReadOutcome outcome;
        QString password;
        bool matched = false;
    };
    CheckedRecord checkRecord(const QString& password);
    CloudPasswordVerificationResult finishVerification(const CheckedRecord& checked);
    void removePassword();

    static inline const QString passwordEnabledKey = QStringLiteral("cloud.passwordEnabled");

    // "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>": never 64 hex characters.
    static std::optional<QString> makeRecord(const QString& password,
                                             int iterations = CloudPasswordService::iterations);
    // The older form: lower-case hex SHA-256 of the password.
    static QString sha256(const QString& password);
    static bool matches(const QString& record, const QString& password);
    static bool isLegacyRecord(const QString& record);

private:
    bool hasPasswordConfigured() const;
    void setPasswordConfigured(bool configured);

    CloudKeychainStore& m_keychain;
    UserDefaults& m_defaults;
};
