#include "Features/Preferences/Cloud/CloudSettingsView.h"
#include "Features/Preferences/Cloud/CloudTransferSheetModels.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

CloudCredentialTransferPayload s3Payload() {
    CloudCredentialTransferPayload payload;
    payload.configuration.bucket = "shots";
    payload.configuration.region = "eu-west-1";
    payload.accessKey = "AKIAEXAMPLE";
    payload.secretKey = "secret/with+chars";
    return payload;
}

struct ExportFixture {
    TempHome home;
    QUrl destination = QUrl::fromLocalFile(home.filePath("out.zurivedizoduvucloud"));
    int panels = 0;
    std::optional<QUrl> exported;
    std::shared_ptr<CloudExportSheetModel> sheet;
    ExportFixture() {
        CloudExportSheetModel::Dependencies deps = CloudExportSheetModel::standard();
        deps.chooseDestination = [this](const QString&, std::function<void(std::optional<QUrl>)> chosen) {
            ++panels;
            chosen(destination);
        };
        sheet = CloudExportSheetModel::make(s3Payload(), deps);
        sheet->onExported = [this](const QUrl& url) { exported = url; };
    }
};

// Emoji count as the characters a person sees: 12 of them pass, 11 do not, whatever their code units.
TEST(CloudTransferSheets, AnEmojiPassphraseRoundTripsAndElevenCharactersAreRefused) {
    const QString twelve = "👍🏽🇫🇷👨‍👩‍👧🔑🌍🚀🎉🐙🍕🌈⚡🧩";
    {
        ExportFixture f;
        f.sheet->passphrase = f.sheet->confirmPassphrase = "12345678901";
        f.sheet->exportArchive();
        EXPECT_EQ(f.sheet->errorMessage, "Passphrase must be at least 12 characters.");
        f.sheet->passphrase = "🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷🇫🇷"; // 11 flags, 44 code units
        f.sheet->exportArchive();
        EXPECT_EQ(f.sheet->errorMessage, "Passphrase must be at least 12 characters.");
        f.sheet->passphrase = twelve;
        f.sheet->confirmPassphrase = twelve + " ";
        f.sheet->exportArchive();
        EXPECT_EQ(f.sheet->errorMessage, "Passphrases do not match.");
        EXPECT_EQ(f.panels, 0);
    }
    ExportFixture f;
    f.sheet->passphrase = f.sheet->confirmPassphrase = twelve;
    f.sheet->exportArchive();
    EXPECT_TRUE(f.sheet->isExporting);
    ASSERT_TRUE(waitUntil([&] { return f.exported.has_value() || f.sheet->errorMessage; }, 20000));
    ASSERT_EQ(f.exported, f.destination) << f.sheet->errorMessage.value_or("").toStdString();
    EXPECT_FALSE(f.sheet->isExporting);

    auto import = CloudImportSheetModel::make(f.destination, CloudImportSheetModel::standardImport());
    std::optional<CloudCredentialTransferPayload> imported;
    import->onImported = [&](const CloudCredentialTransferPayload& p) { imported = p;
};
import->passphrase = "wrong passphrase";
import->importArchive();
ASSERT_TRUE(waitUntil([&] { return !import->isImporting; }, 20000));
EXPECT_EQ(import->errorMessage,
          "Couldn't unlock the archive. Check the passphrase or choose a valid archive.");
EXPECT_TRUE(import->passphrase.isEmpty());
import->passphrase = twelve;
import->importArchive();
ASSERT_TRUE(waitUntil([&] { return !import->isImporting; }, 20000));
ASSERT_TRUE(imported);
EXPECT_EQ(*imported, s3Payload());
} // namespace

TEST(CloudTransferSheets, AnOversizedFileIsRefusedWithoutBeingReadWhole) {
    TempHome home;
    const QString path = home.filePath("big.zurivedizoduvucloud");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100 * 1000, '{'));
    }
    const auto result = CloudImportSheetModel::importBounded(QUrl::fromLocalFile(path), "passphrase12");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, CloudCredentialTransferError::Kind::invalidArchive);

    // A file that keeps growing (a pipe, a device) is read only up to the bound.
    const auto endless =
        CloudImportSheetModel::importBounded(QUrl::fromLocalFile("/dev/zero"), "passphrase12");
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error().kind, CloudCredentialTransferError::Kind::invalidArchive);

    const auto missing =
        CloudImportSheetModel::importBounded(QUrl::fromLocalFile(home.filePath("none")), "p");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, CloudCredentialTransferError::Kind::file);
}

TEST(CloudTransferSheets, HostedSizesUseUnitsOf1024) {
    const std::pair<qint64, const char*> table[] = {
        {0, "0 bytes"},         {1, "1 byte"},           {1023, "1023 bytes"}, {1024, "1 KB"},
        {1536, "2 KB"},         {1024 * 1024, "1 MB"},   {1572864, "1.5 MB"},  {5368709120, "5 GB"},
        {1288490189, "1.2 GB"}, {1099511627776, "1 TB"},
    };
    for (const auto& [bytes, text] : table)
        EXPECT_EQ(CloudSettingsView::hostedByteCount(bytes), text) << bytes;
}

} // namespace
