// The upload roads through the real cloud manager against the S3 test server of scripts/test.
#include "SaveFlowFixture.h"

#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/History/DatabaseManager.h"
#include "Services/Networking/URLSession.h"
#include "support/FakeMediaFrameReader.h"
#include "support/InMemoryKeychain.h"
#include "support/MemoryDeviceTokens.h"

namespace {

// The fake's recordings, with the cloud of a real manager.
class S3SaveServices : public FakeSaveServices {
public:
    // Not owned. open() sets it before it builds the flow; until then it is null, and the cloud
    // overrides below go straight through it.
    CloudManager* manager = nullptr;
    bool isCloudConfigured() override { return manager->isConfigured(); }
    bool canUploadToCloud() override { return manager->canUpload(); }
    // Records the request, then passes it to the manager and turns its answer into the flow's own
    // types. A failure keeps only its localized description, which is the text the flow gets to
    // show.
    QCoro::Task<std::expected<Upload, QString>> upload(QUrl file, std::optional<QString> key,
                                                       std::stop_token stop) override {
        // Recorded before the await, so a failed upload is in the list as well.
        uploaded.emplace_back(file, key);
        auto uploading = manager->upload(file, key, stop);
        const auto result = co_await uploading;
        if (!result)
            co_return std::unexpected(result.error().localizedDescription());
        co_return Upload{result->publicURL, result->key};
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override {
        // Noted whether or not the server accepts the deletion, so an empty list proves that the
        // flow never asked for one.
        deletedKeys << key;
        auto deleting = manager->deleteByKey(key);
        const auto result = co_await deleting;
        if (!result)
            co_return std::unexpected(result.error().localizedDescription());
        co_return std::expected<void, QString>{};
    }
};

// One window's flow over the manager.
struct S3Window {
    // Lends its document, its window and its count of closes. Its own services and flow stay
    // unused; the two members below take their place.
    SaveFlowFixture f;
    S3SaveServices services;
    // Declared last and so destroyed first, while the document and the services it was given still
    // exist.
    std::unique_ptr<VideoEditorSaveFlow> flow;
};

// Builds a real manager for each test from parts held as members. Later parts take earlier ones by
// reference or address, so the order of declaration matters: the folder comes before the defaults,
// the keychain before its store, and the manager after all it is given, so that it is destroyed
// before them.
class S3UploadRoadsTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    InMemoryKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService password{store, defaults};
    URLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl("http://127.0.0.1:9/"), session, tokens};
    FakeMediaFrameReader frames;
    std::shared_ptr<DatabasePool> pool;
    std::unique_ptr<CloudUploadHistoryStore> history;
    std::unique_ptr<CloudManager> manager;
    QString endpoint;
    QUuid card = QUuid::createUuid();

    void SetUp() override {
        // With no endpoint the test is skipped before the manager exists, which is why TearDown
        // has to check for null.
        endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
        if (endpoint.isEmpty())
            ZR_SKIP_WITHOUT_PEER("ZR_TEST_S3_ENDPOINT is not set: run through scripts/test");
        auto opened = DatabaseManager::open(home.filePath("db/zurivedizoduvu.db"));
        ASSERT_TRUE(opened);
        pool = (*opened)->dbPool();
        // The store asks a callable for its database. The lambda holds its own shared pointer, so
        // the pool lives at least as long as the callable does.
        history = std::make_unique<CloudUploadHistoryStore>(
            [pool = pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
                return pool;
            });
        // The dependencies are plain addresses of members, apart from the thumbnail folder, so
        // none of them may be replaced while the manager is alive.
        CloudManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.keychain = &store;
        deps.password = &password;
        deps.session = &session;
        deps.history = history.get();
        deps.identity = &identity;
        deps.frameReader = &frames;
        deps.thumbnailsDirectory = home.filePath("thumbnails");
        manager = std::make_unique<CloudManager>(std::move(deps));
        useEndpoint(endpoint);
    }
    // Runs before the members are destroyed, so thumbnail work still under way can finish while
    // the frame reader, the history and the folder exist. GoogleTest also calls it after a skipped
    // SetUp.
    void TearDown() override {
        if (manager)
            manager->waitForPendingThumbnails();
    }
    // Points the manager at a server; a test may call it again to move to another one. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void useEndpoint(const QString& url) {
        CloudConfiguration c;
        c.providerType = CloudProviderType::awsS3;
        c.bucket = "zr-test";
        c.region = "us-east-1";
        c.endpoint = url;
        c.expireTime = CloudExpireTime::day7;
        ASSERT_TRUE(manager->saveConfiguration(c, qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY"),
                                               qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY")));
        // Checked as configured only once both the configuration is saved and the custom mode is
        // chosen.
        manager->setStorageMode(CloudStorageMode::custom);
        ASSERT_TRUE(manager->isConfigured());
    }
    // The bytes the server holds under `key`, if any.
    std::optional<QByteArray> stored(const QString& key) {
        QFile object(
            QDir(qEnvironmentVariable("ZR_TEST_S3_FOLDER")).filePath("zr-test/" + key + "._S3rver_object"));
        if (!object.open(QIODevice::ReadOnly))
            return std::nullopt;
        return object.readAll();
    }
    static QByteArray bytes(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Makes a new clip in this window's folder and opens it as the shared card's capture. The link
    // and key stand for what an earlier upload left on the card; without them the capture counts
    // as never uploaded. They are set before the flow is built.
    void open(S3Window& w, std::optional<QUrl> link = {}, std::optional<QString> key = {}) {
        w.services.manager = manager.get();
        const QString movie = w.f.path("clip.mov");
        ASSERT_TRUE(makeTestMovie(movie));
        w.f.state = w.f.opened.open(QUrl::fromLocalFile(movie));
        QCoro::waitFor(w.f.state->loadMetadata());
        w.f.state->setQuickAccessItemId(card);
        w.f.state->setCloudURL(link);
        w.f.state->setCloudKey(key);
        w.flow = std::make_unique<VideoEditorSaveFlow>(
            *w.f.state, w.services,
            VideoEditorSaveFlow::Window{[&w] { return w.f.closes ? nullptr : &w.f.window; },
                                        [&w] { ++w.f.closes; }});
    }
    bool waitForFlow(S3Window& w) {
        return waitUntil([&] { return !w.flow->isBusy(); }, 60000);
    }
    // The trim gives the save something to write. The two answers then serve two sheets in turn:
    // the first replaces the file, the second accepts the upload offered after it. An empty result
    // means that no key was set.
    QString replaceAndUpload(S3Window& w) {
        w.f.state->setTrimEnd(MediaTime::fromSeconds(1.0), true);
        w.services.scripted.answers = {"Replace Original", "Upload to Cloud"};
        w.flow->showSaveConfirmation();
        EXPECT_TRUE(waitForFlow(w));
        return w.f.state->cloudKey().value_or(QString());
    }
};

} // namespace

TEST_F(S3UploadRoadsTest, OfferedUploadsReplaceTheCapturesObjectAndTheBarOverwritesItsKey) {
    // The first upload of the edit: the link on the clipboard and the card, the file on the server.
    S3Window first;
    open(first);
    const QString k1 = replaceAndUpload(first);
    ASSERT_FALSE(k1.isEmpty()) << first.services.scripted.titles().join(", ").toStdString();
    EXPECT_EQ(first.services.clipboardText, first.f.state->cloudURL()->toString(QUrl::FullyEncoded));
    // The log holds the link as plain toString() writes it, while the clipboard gets the fully
    // encoded form, hence the two spellings.
    EXPECT_TRUE(first.services.events.contains(
        QStringLiteral("card link %1 %2").arg(first.f.state->cloudURL()->toString(), k1)));
    // Compared after the replacement, so the server must hold the trimmed movie and not the one
    // first opened.
    EXPECT_EQ(stored(k1), bytes(first.f.path("clip.mov")));

    // A new edit of the same capture, uploaded anew: a new key, and the earlier object goes.
    S3Window second;
    open(second, first.f.state->cloudURL(), k1);
    const QString k2 = replaceAndUpload(second);
    ASSERT_FALSE(k2.isEmpty());
    EXPECT_NE(k2, k1);
    // Polled, as the flow may already be idle before the old object has gone from the disk.
    ASSERT_TRUE(waitUntil([&] { return !stored(k1); }, 10000));
    EXPECT_EQ(stored(k2), bytes(second.f.path("clip.mov")));

    // The card's copy marked stale: the bar offers the re-upload, whose overwrite keeps the key.
    S3Window third;
    // Staleness is looked up by card id, and open() gives this id to the document, so the mark is
    // in place before the bar is attached.
    third.services.staleCards.insert(card);
    open(third, second.f.state->cloudURL(), k2);
    VideoEditorBottomBar bar(*third.f.state, "Convert", &third.f.window);
    third.flow->attachBottomBar(&bar);
    ASSERT_EQ(bar.cloudButtonState(), VideoEditorBottomBar::CloudButtonState::reupload);
    third.services.scripted.answers = {"Overwrite"};
    bar.requestCloudUpload();
    ASSERT_TRUE(waitForFlow(third));
    EXPECT_EQ(third.services.scripted.titles(), QStringList{"Overwrite Cloud File?"});
    // Unlike the second window, the upload reuses the key: the object is replaced in place and
    // nothing may be deleted, since deleting k2 would remove the new file.
    EXPECT_EQ(third.f.state->cloudKey(), k2);
    EXPECT_EQ(stored(k2), bytes(third.f.path("clip.mov")));
    EXPECT_TRUE(third.services.deletedKeys.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return third.f.closes == 1; }));
}

TEST_F(S3UploadRoadsTest, AnUnreachableServerShowsTheErrorAndKeepsTheCardsLink) {
    // The manager still counts as configured with this endpoint, so the upload is offered and
    // fails only when it is tried.
    useEndpoint("http://127.0.0.1:9");
    S3Window w;
    open(w, QUrl("https://cdn.example/old"), QStringLiteral("k0"));
    w.f.state->setTrimEnd(MediaTime::fromSeconds(1.0), true);
    // Two answers for three sheets: the failure sheet finds none left and stays up. The test
    // therefore waits for its title and not for the flow to end.
    w.services.scripted.answers = {"Replace Original", "Upload to Cloud"};
    w.flow->showSaveConfirmation();
    ASSERT_TRUE(waitUntil([&] { return w.services.scripted.titles().contains("Upload Failed"); }, 60000));
    EXPECT_FALSE(w.services.scripted.shown.back().message.isEmpty());
    EXPECT_FALSE(w.services.events.join('\n').contains("card link"));
    EXPECT_TRUE(w.services.deletedKeys.isEmpty());
    EXPECT_EQ(w.f.closes, 0);
    // Presses the first button of the failure sheet. The window closes only now, so the user has
    // had time to read the error.
    w.services.scripted.pending(0);
    EXPECT_EQ(w.f.closes, 1);
}
