#pragma once

#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Services/Cloud/AWSV4Signer.h"
#include "Services/Cloud/CloudKeychainStore.h"
#include "Services/Cloud/S3Addressing.h"
#include "Services/Networking/URLSession.h"

#include <QCoroTask>
#include <QFileInfo>

// The S3 test server of scripts/test as the application's custom storage, and what its bucket holds.

// The local S3 server as the custom storage: its settings in the defaults, its test key pair in the
// session's keyring, where the application reads it.
inline bool configureTestS3(UserDefaults& d, const QString& endpoint) {
    d.set(QStringLiteral("cloud.storageMode"), QStringLiteral("custom"));
    d.set(QStringLiteral("cloud.configured"), true);
    d.set(QStringLiteral("cloud.providerType"), QStringLiteral("aws_s3"));
    d.set(QStringLiteral("cloud.bucket"), QStringLiteral("zr-test"));
    d.set(QStringLiteral("cloud.region"), QStringLiteral("us-east-1"));
    d.set(QStringLiteral("cloud.endpoint"), endpoint);
    SecretServiceKeychain keychain;
    CloudKeychainStore store(keychain);
    return store.upsert(CloudKeychainItem::accessKey, qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY")) &&
           store.upsert(CloudKeychainItem::secretKey, qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY"));
}

// Where the S3 server of the run keeps its buckets (scripts/lib/test-services.sh).
inline QString testS3Folder() {
    return qEnvironmentVariable("ZR_TEST_S3_FOLDER");
}

// The objects the server holds in the bucket, by the last part of their keys.
inline QStringList storedObjects() {
    QStringList names;
    for (const QString& f : filesUnder(QDir(testS3Folder()).filePath(QStringLiteral("zr-test"))))
        if (f.endsWith(QStringLiteral("._S3rver_object")))
            names << QFileInfo(f.chopped(int(qstrlen("._S3rver_object")))).fileName();
    return names;
}

// Puts `bytes` under `key` in the bucket with a signed request, as an earlier upload would have.
inline bool putTestObject(const QString& endpoint, const QString& key, const QByteArray& bytes) {
    URLRequest request(S3Addressing::objectURL(QUrl(endpoint), QStringLiteral("zr-test"), key));
    request.httpMethod = "PUT";
    request.httpBody = bytes;
    const auto signedRequest = AWSV4Signer::sign(
        request, qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY"), qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY"),
        QStringLiteral("us-east-1"), QStringLiteral("s3"), AWSV4Signer::sha256Hex(bytes));
    if (!signedRequest)
        return false;
    URLSession session;
    const auto result = QCoro::waitFor(session.data(*signedRequest));
    return result && result->second.statusCode == 200;
}
