/*
 * Pins the stored spellings, arithmetic and user-visible texts of the cloud value types, with no
 * network, keyring or database involved. Expiry and provider values are turned to and from their
 * raw strings, and the configuration relies on those strings when it goes to JSON and back.
 * Parsing and validity are separate steps: a configuration can be read from JSON and still be
 * judged invalid for its provider. The error checks compare whole sentences, so a changed wording
 * fails here. The tests share no state and can run in any order.
 */
#include "Services/Cloud/CloudConfiguration.h"
#include "Services/Cloud/CloudError.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

TEST(CloudExpireTime, RawValuesDaysAndLegacyMapping) {
    // The strict conversion refuses an old spelling that the legacy mapping below still
    // understands, so stored values of unknown age have to go through the latter.
    EXPECT_EQ(fromRaw<CloudExpireTime>(u"2h"), std::nullopt);
    // 90 days of 86,400 seconds make 7,776,000.
    EXPECT_EQ(CloudExpire::seconds(CloudExpireTime::day90), 7776000);
    EXPECT_EQ(CloudExpire::days(CloudExpireTime::permanent), std::nullopt);
    EXPECT_TRUE(CloudExpire::isPermanent(CloudExpireTime::permanent));
    EXPECT_EQ(CloudExpire::displayName(CloudExpireTime::day14), QStringLiteral("14 days"));
    // Old periods do not simply round up: 15d shortens to 14 days, while 24d lengthens to 30. Text
    // that is not a known spelling gives 7 days, and the match is exact, so a capital letter or a
    // leading space is enough to land there.
    const std::pair<const char*, CloudExpireTime> legacy[] = {
        {"15m", CloudExpireTime::day1},  {"2h", CloudExpireTime::day1},
        {"12h", CloudExpireTime::day1},  {"5d", CloudExpireTime::day7},
        {"15d", CloudExpireTime::day14}, {"24d", CloudExpireTime::day30},
        {"90d", CloudExpireTime::day90}, {"permanent", CloudExpireTime::permanent},
        {"", CloudExpireTime::day7},     {"2d", CloudExpireTime::day7},
        {"1D", CloudExpireTime::day7},   {" 1d", CloudExpireTime::day7},
    };
    for (const auto& [stored, expected] : legacy)
        EXPECT_EQ(CloudExpire::fromLegacyRawValue(QString::fromUtf8(stored)), expected) << stored;
    EXPECT_EQ(toRaw(CloudProviderType::cloudflareR2), QStringLiteral("cloudflare_r2"));
    EXPECT_EQ(fromRaw<CloudProviderType>(u"google_drive"), CloudProviderType::googleDrive);
    EXPECT_EQ(fromRaw<CloudProviderType>(u"s3"), std::nullopt);
}

TEST(CloudConfiguration, JsonFormAndValidity) {
    CloudConfiguration c;
    c.bucket = QStringLiteral("b");
    c.region = QStringLiteral("eu-west-1");
    c.expireTime = CloudExpireTime::day30;
    const QJsonObject json = c.toJson();
    // An unset endpoint leaves its key out instead of writing null. QJsonObject returns its keys
    // sorted, so the order of this list does not depend on the order of insertion.
    EXPECT_EQ(json.keys(), (QStringList{"bucket", "expireTime", "providerType", "region"}));
    EXPECT_EQ(json.value("expireTime").toString(), QStringLiteral("30d"));
    EXPECT_EQ(CloudConfiguration::fromJson(json), c);

    auto parse = [](const char* text) {
        return CloudConfiguration::fromJson(QJsonDocument::fromJson(QByteArray(text)).object());
    };
    // A null endpoint reads as unset. Parsing does not ask isValid: this R2 configuration without
    // an endpoint is accepted here, though the table below calls the same combination invalid.
    auto withNull = parse(
        R"({"providerType":"cloudflare_r2","bucket":"b","region":"","endpoint":null,"expireTime":"7d"})");
    ASSERT_TRUE(withNull);
    EXPECT_EQ(withNull->endpoint, std::nullopt);
    // The expiry is read strictly too: "12h" fails the whole parse and is not mapped to one day.
    EXPECT_FALSE(parse(R"({"providerType":"aws_s3","bucket":"b","region":"r","expireTime":"12h"})"));
    EXPECT_FALSE(parse(R"({"providerType":"dropbox","bucket":"b","region":"r","expireTime":"7d"})"));
    // A missing region fails, while the empty region above was accepted: the key has to be there
    // even when it says nothing.
    EXPECT_FALSE(parse(R"({"providerType":"aws_s3","bucket":"b","expireTime":"7d"})"));

    struct Case {
        CloudProviderType type;
        QString bucket, region;
        std::optional<QString> endpoint;
        bool valid;
    };
    // Spaces and tabs alone count as blank, but a bucket of one newline passes. R2 needs an
    // endpoint and no region, Google Drive needs neither bucket nor region, and the hosted
    // provider stays invalid with all fields filled.
    const Case cases[] = {
        {CloudProviderType::awsS3, "  ", "r", {}, false},
        {CloudProviderType::awsS3, "b", " eu-west-1 ", {}, true},
        {CloudProviderType::awsS3, "\n", "r", {}, true},
        {CloudProviderType::awsS3, "b", "\t", {}, false},
        {CloudProviderType::cloudflareR2, "b", "", {}, false},
        {CloudProviderType::cloudflareR2, "b", "", "https://x.r2.example", true},
        {CloudProviderType::googleDrive, "", "", {}, true},
        {CloudProviderType::zelkCloud, "b", "r", "e", false},
    };
    for (const Case& k : cases) {
        CloudConfiguration v;
        v.providerType = k.type;
        v.bucket = k.bucket;
        v.region = k.region;
        v.endpoint = k.endpoint;
        EXPECT_EQ(v.isValid(), k.valid)
            << toRaw(k.type).toStdString() << " '" << k.bucket.toStdString() << "'";
    }
}

TEST(CloudError, DescriptionsFillTheCatalogueTexts) {
    // The server's text holds a placeholder of its own, which has to come out untouched; filling
    // the arguments one after another could replace it.
    EXPECT_EQ(CloudError::uploadFailed(403, QStringLiteral("Forbidden %1")).localizedDescription(),
              QStringLiteral("Upload failed (HTTP 403): Forbidden %1"));
    EXPECT_EQ(
        CloudError::fileNotFound(QUrl::fromLocalFile(QStringLiteral("/tmp/a/b.png"))).localizedDescription(),
        QStringLiteral("File not found: b.png"));
    // The error carries no text, so the sentence comes from its code.
    EXPECT_EQ(CloudError::networkError(URLError{URLError::Code::timedOut, {}}).localizedDescription(),
              QStringLiteral("Network error: The request timed out."));
    EXPECT_EQ(
        CloudError::notConfigured().localizedDescription(),
        QStringLiteral(
            "Cloud storage is not configured. Please set up your credentials in Preferences -> Cloud."));
    // Two texts are nested here: the operation text takes the status number, and the result fills
    // the keyring error.
    EXPECT_EQ(CloudError::keychainError(CloudOperationText::secItemAddFailed(-25299)).localizedDescription(),
              QStringLiteral("Keyring error: Keyring add failed: -25299"));
    EXPECT_EQ(
        CloudError::platform(PlatformError{"QFileDevice", 1, "Permission denied"}).localizedDescription(),
        QStringLiteral("Permission denied"));
}
