/*
 * Checks what the history window's actions do to files, rows, the clipboard and the editors. The
 * main fixture joins a real store and real image files in a temporary home to a folder that plays
 * the trash, and records toasts, confirmations and deleted sidecars. Deletes and copies go through
 * the fixture's controller. The opening tests build a controller of their own with just the
 * callbacks they need.
 */
#include "Features/History/HistoryWindowController.h"
#include "Platform/FileManager/FileManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/History/HistoryTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// A trash that moves files into a folder, and refuses the paths it is told to.
class FolderTrash : public FileManager {
public:
    // The folder must exist before the first move, since a rename does not create it.
    explicit FolderTrash(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }
    // Refusals are matched on the exact path text, so a test adds the record's own filePath.
    QStringList refused, revealed;
    bool revealItem(const QString& path) override {
        revealed << path;
        return true;
    }
    std::expected<void, QString> moveToTrash(const QString& path) override {
        if (refused.contains(path))
            return std::unexpected(QStringLiteral("Permission denied"));
        // QFile::rename never overwrites, so a second file with the same name as one already in
        // the folder is reported as a failure.
        if (!QFile::rename(path, QDir(m_folder).filePath(QFileInfo(path).fileName())))
            return std::unexpected(QStringLiteral("rename failed"));
        return {};
    }

private:
    QString m_folder;
};

// Declaration order matters: the store, trash and clipboard are built from history, and the
// controller, which holds plain pointers to them, comes last so that it is destroyed first.
struct ActionsFixture {
    HistoryFixture history;
    std::unique_ptr<CaptureHistoryStore> store = history.makeStore();
    FolderTrash trash{history.home.filePath(QStringLiteral("Trash"))};
    ClipboardHelper clipboard{
        ClipboardHelper::Dependencies{QGuiApplication::clipboard(), &history.defaults, nullptr, {}}};
    std::vector<std::pair<QString, AppToastStyle>> toasts;
    QList<QUrl> sidecarsDeleted;
    int confirmations = 0;
    // Read at the moment of asking, so a test can change the answer after the controller is built.
    bool confirms = true;
    std::unique_ptr<HistoryWindowController> controller;

    ActionsFixture() {
        HistoryWindowController::Dependencies deps;
        deps.clipboard = &clipboard;
        deps.fileManager = &trash;
        deps.store = store.get();
        deps.deleteAnnotationSession = [this](const QUrl& url) { sidecarsDeleted << url; };
        // Answers before returning, which lets a delete finish within the call that started it.
        deps.confirmDelete = [this](const QList<CaptureHistoryRecord>&, std::function<void(bool)> confirmed) {
            ++confirmations;
            confirmed(confirms);
        };
        deps.showToast = [this](const QString& m, AppToastStyle s, int) { toasts.emplace_back(m, s); };
        controller = std::make_unique<HistoryWindowController>(std::move(deps));
    }
    // What a delete answered; -1 while it has not.
    int deleted(const QList<CaptureHistoryRecord>& records, bool asks) {
        int count = -1;
        // The callback writes to a local by reference, which works only because the answer arrives
        // before deleteRecords returns.
        controller->deleteRecords(records, asks, [&count](int n) { count = n; });
        return count;
    }

    // Saves a real 8 by 6 image, its format chosen by the name's suffix, so names need an image
    // extension.
    CaptureHistoryRecord capture(const QString& name) {
        const QString path = history.home.filePath(name);
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        EXPECT_TRUE(image.save(path));
        auto r = history.insertRow(path, QDateTime::currentDateTimeUtc());
        // The row was inserted without going through the store, so the store has to reload before
        // hasRow can find it.
        store->refreshRecords();
        return r;
    }
    bool hasRow(const CaptureHistoryRecord& r) {
        // Compares ids, so another record with the same name or path does not count.
        for (const auto& x : store->records())
            if (x.id == r.id)
                return true;
        return false;
    }
};

} // namespace

TEST(HistoryWindowController, DeleteMovesToTheTrashAndKeepsWhatTheTrashRefused) {
    ActionsFixture f;
    const auto kept = f.capture(QStringLiteral("kept.png"));
    const auto gone = f.capture(QStringLiteral("gone.png"));
    f.trash.refused << kept.filePath;

    // Three entries give 1: kept is refused, and gone, listed twice, is counted once.
    EXPECT_EQ(f.deleted({kept, gone, gone}, true), 1);
    EXPECT_EQ(f.confirmations, 1);
    EXPECT_TRUE(QFileInfo::exists(kept.filePath));
    EXPECT_TRUE(f.hasRow(kept)) << "a refused file keeps its record";
    EXPECT_FALSE(f.hasRow(gone));
    EXPECT_TRUE(QFileInfo::exists(f.history.home.filePath(QStringLiteral("Trash/gone.png"))));
    // The annotation sidecar goes only with a file that was really deleted, and only once despite
    // the duplicate.
    EXPECT_EQ(f.sidecarsDeleted, QList<QUrl>{gone.fileURL()});
    // A partly failed delete gives a single toast, the error, with no success toast beside it for
    // the file that did go.
    ASSERT_EQ(f.toasts.size(), 1u);
    EXPECT_EQ(f.toasts[0].second, AppToastStyle::error);
    EXPECT_TRUE(f.toasts[0].first.contains(QStringLiteral("kept.png"))) << f.toasts[0].first.toStdString();
}

TEST(HistoryWindowController, DeleteAsksAndACancelOrAnEmptyListChangesNothing) {
    ActionsFixture f;
    const auto r = f.capture(QStringLiteral("a.png"));
    f.confirms = false;
    // A cancelled delete still answers, with 0; the helper would return -1 if the callback had not
    // run.
    EXPECT_EQ(f.deleted({r}, true), 0);
    EXPECT_TRUE(f.hasRow(r));
    EXPECT_TRUE(QFileInfo::exists(r.filePath));
    EXPECT_EQ(f.deleted({}, true), 0);
    EXPECT_EQ(f.confirmations, 1) << "an empty list asks nothing";
    EXPECT_TRUE(f.toasts.empty());
    // A record whose file is gone loses its row without the Trash.
    QFile::remove(r.filePath);
    // The confirmation would still say no here, so the delete succeeds only because asks is false
    // and the question is skipped.
    EXPECT_EQ(f.deleted({r}, false), 1);
    EXPECT_FALSE(f.hasRow(r));
    ASSERT_EQ(f.toasts.size(), 1u);
    EXPECT_EQ(f.toasts[0].second, AppToastStyle::success);
}

TEST(HistoryWindowController, CopyToastsOnlyWhatTheClipboardTook) {
    ActionsFixture f;
    const auto r = f.capture(QStringLiteral("copy.png"));
    EXPECT_TRUE(f.controller->copyToClipboard({r}));
    // Decoding the clipboard's bytes proves that a readable PNG was placed there, not merely that
    // the type was offered.
    const QImage copied =
        QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.size(), QSize(8, 6));
    ASSERT_EQ(f.toasts.size(), 1u);
    QFile::remove(r.filePath);
    EXPECT_FALSE(f.controller->copyToClipboard({r}));
    EXPECT_EQ(f.toasts.size(), 1u) << "nothing copied, no toast";
}

TEST(HistoryWindowController, OpeningAMissingFileOpensNothing) {
    ActionsFixture f;
    auto r = f.capture(QStringLiteral("open.png"));
    int restored = 0;
    HistoryWindowController::Dependencies deps;
    deps.restoreHistoryItem = [&](CaptureHistoryRecord) -> QCoro::Task<std::optional<QuickAccessItem>> {
        // Counts how often an open gets as far as restoring. Answering with no item ends the open
        // there, so no editor callback is needed.
        ++restored;
        co_return std::nullopt;
    };
    HistoryWindowController controller(std::move(deps));
    controller.openItem(r);
    EXPECT_EQ(restored, 1);
    QFile::remove(r.filePath);
    controller.openItem(r);
    // Still 1: the missing file is noticed before the history is asked to restore anything.
    EXPECT_EQ(restored, 1);
}

// A recording and a GIF open in the video editor with the card the history restored; a
// screenshot opens in the annotation editor.
TEST(HistoryWindowController, OpenSendsEachKindToItsEditor) {
    ActionsFixture f;
    QList<QUuid> annotated, edited;
    HistoryWindowController::Dependencies deps;
    deps.restoreHistoryItem = [](CaptureHistoryRecord r) -> QCoro::Task<std::optional<QuickAccessItem>> {
        QuickAccessItem item;
        // The item takes the record's id, so the lists filled by the editors can be compared with
        // the records opened.
        item.id = r.id;
        item.url = r.fileURL();
        co_return item;
    };
    deps.openAnnotation = [&](const QuickAccessItem& item) { annotated << item.id; };
    deps.openVideoEditor = [&](const QuickAccessItem& item) { edited << item.id; };
    HistoryWindowController controller(std::move(deps));
    // The files hold plain bytes, not media; the kind comes from the type given to the row. The
    // store is not refreshed, because the records are handed to the controller directly.
    const auto row = [&](const QString& name, CaptureHistoryType type) {
        QFile file(f.history.home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        // Closing flushes the bytes to disk before the row is made for the file.
        file.close();
        return f.history.insertRow(file.fileName(), QDateTime::currentDateTimeUtc(), type);
    };
    const auto movie = row(QStringLiteral("clip.mp4"), CaptureHistoryType::video);
    const auto gif = row(QStringLiteral("clip.gif"), CaptureHistoryType::gif);
    const auto shot = f.capture(QStringLiteral("shot.png"));
    controller.openItem(movie);
    controller.openItem(gif);
    controller.openItem(shot);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces. The list also fixes the order, movie before GIF.
    EXPECT_EQ(edited, (QList<QUuid>{movie.id, gif.id}));
    EXPECT_EQ(annotated, QList<QUuid>{shot.id});
}
