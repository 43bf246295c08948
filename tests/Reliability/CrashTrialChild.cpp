// The process scripts/crash-trials kills. "write <kind> <folder>" writes in a loop and appends
// each write's number to "<folder>/committed" once the write has returned success; "check <kind>
// <folder>" then tells whether what is on disk survived the kill: it parses, passes its integrity
// check, holds no partial file under a final name and keeps every committed write.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "Services/Media/GIF/GIFConverter.h"
#include "support/FakeConfigurationStores.h"
#include "support/FakeMovieSampleReader.h"
#include "support/FakeScreenCaptureBackend.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Both modes meet in this folder: a writing life appends to its "committed" file, and a check or
// the next life reads it back. Nothing is cached, so committed() shows the file as it stands at
// the call. A line has its meaning from the order write, success, commit(n); a number logged
// before its write had succeeded would let a check report a loss that never happened.
struct Trial {
    QString folder;
    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    // The numbers of the writes the child saw succeed, in order. A write killed before its line
    // is not among them, and the next life writes its number again.
    QList<qint64> committed() const {
        QFile file(path(QStringLiteral("committed")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splitting yields at least one element, even for an empty file, so removeLast() has
        // something to remove. A file with "7" and "8" on finished lines gives 7, 8 and an empty
        // tail; if the newline after 8 is missing, 8 is the tail and is dropped.
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeLast(); // empty, or a line cut by the kill
        QList<qint64> numbers;
        for (const QByteArray& line : lines)
            numbers.append(line.toLongLong());
        return numbers;
    }
    // Gives 0 when nothing is committed. The write loops start at lastCommitted() + 1 and so
    // number from 1, which leaves 0 free to mean "no write yet" in the checks.
    qint64 lastCommitted() const {
        const QList<qint64> numbers = committed();
        return numbers.isEmpty() ? 0 : numbers.last();
    }
    // One write(2) per line: a kill leaves the line whole or absent.
    void commit(qint64 n) const {
        const QByteArray line = QByteArray::number(n) + '\n';
        // O_APPEND adds to the lines of earlier lives, and O_CREAT makes the file at the first
        // commit.
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("committed"))).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        // A short write counts as a failure too. _Exit leaves at once, without destructors or
        // atexit handlers, so the loop cannot go on writing what it can no longer log.
        if (fd < 0 || ::write(fd, line.constData(), line.size()) != line.size()) {
            std::perror("committed");
            std::_Exit(3);
        }
        ::close(fd);
    }
};

// Returns 1, the exit status of a failed check, so a check can report and leave in one return
// statement.
int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

// Settings: a counter and a payload whose length and bytes follow from it, so that a file mixed
// from two writes shows.
QByteArray settingsPayload(qint64 n) {
    // The length runs from 1 to 5000 and the letter from a to z: write 27 gives 28 bytes of 'b',
    // write 5000 a single 'i'. The same pair of length and letter comes back only after 65000
    // writes.
    return QByteArray(static_cast<qsizetype>(n % 5000 + 1), static_cast<char>('a' + n % 26));
}

[[noreturn]] void writeSettings(const Trial& trial) {
    UserDefaults defaults(trial.path(QStringLiteral("defaults.json")));
    // When synchronize() reports failure, the number stays uncommitted and the loop goes on with
    // the next one, so the log may have gaps but stays in ascending order.
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        defaults.set(QStringLiteral("counter"), n);
        defaults.set(QStringLiteral("payload"), settingsPayload(n));
        if (defaults.synchronize())
            trial.commit(n);
    }
}

int checkSettings(const Trial& trial) {
    const QString file = trial.path(QStringLiteral("defaults.json"));
    const qint64 committed = trial.lastCommitted();
    // Before the first commit a missing file is fine, since the kill may have come before any
    // write was finished.
    if (!QFile::exists(file))
        return committed == 0 ? 0 : fail(QStringLiteral("settings file gone after write %1").arg(committed));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("settings file unreadable: ") + in.errorString());
    const UserDefaults::StoredFile stored = UserDefaults::readStored(in.readAll());
    if (!stored.problem.isEmpty())
        return fail(QStringLiteral("settings file does not parse: ") + stored.problem);
    const qint64 counter = stored.values.value(QStringLiteral("counter")).toLongLong();
    // The file may be ahead of the log: a kill between synchronize() and commit(42) leaves counter
    // 42 with 41 committed. Falling behind is the loss looked for here.
    if (counter < committed)
        return fail(QStringLiteral("settings lost write %1 (file holds %2)").arg(committed).arg(counter));
    // The expected payload follows from the counter in the file, not from the committed number, so
    // a file that is ahead is judged by its own write.
    if (stored.values.value(QStringLiteral("payload")).toByteArray() != settingsPayload(counter))
        return fail(QStringLiteral("settings payload does not belong to write %1").arg(counter));
    return 0;
}

// Captures: each save is an image whose pixels name its number.
constexpr int imageWidth = 320, imageHeight = 200;

QImage captureImage(qint64 n) {
    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    // The product is cut to its low 32 bits and the alpha byte is forced to opaque, so write 1
    // fills with 0xff3779b1. As the multiplier is odd, the remaining 24 colour bits differ for any
    // two numbers less than 2^24 apart. checkCaptures calls this again to get the expected pixels,
    // so a change here makes captures already on disk fail.
    image.fill(QColor::fromRgb(static_cast<QRgb>(n * 2654435761u) | 0xff000000u));
    for (int y = 0; y < imageHeight; y += 7) // detail, so the encoder has something to write
        for (int x = (y * 3) % 11; x < imageWidth; x += 11)
            image.setPixel(x, y, qRgb(x % 256, y % 256, static_cast<int>(n % 256)));
    return image;
}

QString captureName(qint64 n) {
    return QStringLiteral("shot-%1").arg(n);
}

[[noreturn]] void writeCaptures(const Trial& trial) {
    FakeScreenCaptureBackend backend;
    UserDefaults defaults(trial.path(QStringLiteral("capture-defaults.json")));
    // No screen is read: the images come from captureImage and the backend is a fake, so the kills
    // fall on the saving. The manager gets backend and defaults by address, which is why both are
    // declared before it.
    ScreenCaptureManager::Dependencies deps;
    deps.backend = &backend;
    deps.defaults = &defaults;
    deps.appIdentityIssues = [] { return QStringList{}; };
    deps.checkPermissionOnCreation = false;
    deps.probeExecutable.clear();
    ScreenCaptureManager manager(deps);
    const QUrl folder = QUrl::fromLocalFile(trial.path(QStringLiteral("captures")));
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        auto save = manager.saveProcessedImage(captureImage(n), folder, captureName(n), ImageFormat::png(),
                                               1.0, false, CaptureContext{});
        // Waits for the coroutine to finish, so saves run one after another and the outcome is
        // known before anything is committed.
        const CaptureResult result = QCoro::waitFor(save);
        // After a kill between a save and its commit, the next life saves the same number again
        // while its file may already exist. A save that comes back under a different name is not
        // committed, because the check looks for the plain "shot-<n>.png".
        if (result.isSuccess() && result.url().fileName() == captureName(n) + QStringLiteral(".png"))
            trial.commit(n);
    }
}

// Files a check has passed are not read again: no later life writes to them.
int checkCaptures(const Trial& trial) {
    const QDir folder(trial.path(QStringLiteral("captures")));
    const qint64 committed = trial.lastCommitted();
    const QString marker = trial.path(QStringLiteral("checked"));
    // With no marker yet, lastModified() is invalid and every capture is read.
    const QDateTime checkedUpTo = QFileInfo(marker).lastModified();
    // Names with a suffix count as final too: "shot-12.png" and "shot-12_1.png" both capture 12
    // and must hold the pixels of write 12.
    static const QRegularExpression finalName(QStringLiteral("^shot-(\\d+)(?:_\\d+)?\\.png$"));
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        const auto match = finalName.match(name);
        if (!match.hasMatch()) {
            if (name.endsWith(QStringLiteral(".png")))
                return fail(QStringLiteral("unexpected capture name ") + name);
            continue; // not a final name
        }
        // Strictly older: a file that shares the marker's timestamp may have been written after
        // the last check's listing, so it is read again.
        if (checkedUpTo.isValid() && info.lastModified() < checkedUpTo)
            continue;
        QImage image;
        if (!image.load(info.filePath(), "PNG"))
            return fail(QStringLiteral("partial capture under its final name: %1 (%2 bytes)")
                            .arg(name)
                            .arg(info.size()));
        // The loader chooses its own pixel format; converting to RGB32 first lets the comparison
        // depend on the pixels alone.
        if (image.convertToFormat(QImage::Format_RGB32) != captureImage(match.captured(1).toLongLong()))
            return fail(QStringLiteral("capture %1 holds other pixels").arg(name));
    }
    // Existence is tested for every committed number, including files whose pixels were skipped
    // above.
    for (const qint64 n : trial.committed())
        if (!folder.exists(captureName(n) + QStringLiteral(".png")))
            return fail(QStringLiteral("committed capture %1 is gone").arg(captureName(n)));
    // The marker is rewritten after everything has passed. A failed check leaves its old time in
    // place, so the next check reads the same files again. What counts is the modification time;
    // the number inside is not read by this check.
    QFile touch(marker);
    if (!touch.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        touch.write(QByteArray::number(committed)) < 0)
        return fail(QStringLiteral("cannot mark the check: ") + touch.errorString());
    return 0;
}

// History rows: each add names its number in the file path.
QString historyPath(qint64 n) {
    return QStringLiteral("/trial/capture-%1.png").arg(n);
}

std::unique_ptr<CaptureHistoryStore> historyStore(const Trial& trial, UserDefaults& defaults,
                                                  std::shared_ptr<DatabasePool> pool) {
    CaptureHistoryStore::Dependencies deps;
    deps.userDefaults = &defaults;
    // The lambda holds its own share of the pool and hands it out already open, so the store works
    // on the same database that writeHistory opened.
    deps.prepareDatabase = [pool]() -> CaptureHistoryStore::PoolProvider::result_type { return pool; };
    deps.deleteThumbnail = [](const QUuid&) {};
    deps.thumbnailsDirectory = trial.path(QStringLiteral("thumbnails"));
    deps.scheduling = ObservationScheduling::immediate;
    return std::make_unique<CaptureHistoryStore>(std::move(deps));
}

[[noreturn]] void writeHistory(const Trial& trial) {
    auto manager = DatabaseManager::open(trial.path(QStringLiteral("history.db")));
    if (!manager) {
        std::fprintf(stderr, "history database: %s\n", qPrintable(manager.error().localizedDescription()));
        std::_Exit(3);
    }
    UserDefaults defaults(trial.path(QStringLiteral("history-defaults.json")));
    auto store = historyStore(trial, defaults, (*manager)->dbPool());
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        CaptureHistoryRecord record;
        record.id = QUuid::createUuid();
        record.filePath = historyPath(n);
        record.fileName = QFileInfo(record.filePath).fileName();
        // The size carries the write's number; checkHistory selects this column and compares it
        // with the log.
        record.fileSize = n;
        record.capturedAt = QDateTime::currentDateTimeUtc();
        store->add(record);
        // Counted only once the row can be read back, so a silent failure is no committed row.
        if (store->recordExists(record.filePath) == true)
            trial.commit(n);
    }
}

int checkHistory(const Trial& trial) {
    // A database that does not open fails the check even when nothing has been committed.
    auto manager = DatabaseManager::open(trial.path(QStringLiteral("history.db")));
    if (!manager)
        return fail(QStringLiteral("history database does not open: ") +
                    manager.error().localizedDescription());
    const auto pool = (*manager)->dbPool();
    const auto integrity =
        pool->read<QString>([](DatabaseConnection& db) -> std::expected<QString, DatabaseError> {
            auto row = db.fetchOne(QStringLiteral("PRAGMA integrity_check"));
            if (!row)
                return std::unexpected(row.error());
            if (!*row || (*row)->count() != 1 || !std::holds_alternative<QString>((*row)->at(0)))
                return QString();
            return std::get<QString>((*row)->at(0));
        });
    if (!integrity || *integrity != QLatin1String("ok"))
        return fail(QStringLiteral("history integrity check: ") +
                    (integrity ? *integrity : integrity.error().message));
    using Sizes = QSet<qint64>;
    // A set, because a number can occur twice: a kill between add() and commit(n) leaves a row,
    // and the next life adds n again.
    const auto rows = pool->read<Sizes>([](DatabaseConnection& db) -> std::expected<Sizes, DatabaseError> {
        auto all = db.fetchAll(QStringLiteral("SELECT fileSize FROM captureHistoryRecord"));
        if (!all)
            return std::unexpected(all.error());
        Sizes sizes;
        for (const DatabaseRow& row : *all)
            if (auto size = row.int64(QStringLiteral("fileSize")))
                sizes.insert(*size);
        return sizes;
    });
    if (!rows)
        return fail(QStringLiteral("history rows unreadable: ") + rows.error().message);
    // Rows beyond the log are accepted, as the last add may have been killed before its commit. A
    // number in the log without a row is the failure.
    for (const qint64 n : trial.committed())
        if (!rows->contains(n))
            return fail(QStringLiteral("history lost committed row %1").arg(n));
    return 0;
}

// Annotation sessions: one image's sidecar saved again and again; each save's original bytes and
// its one text annotation name its number.
QByteArray sessionOriginal(qint64 n) {
    // Write 30 gives 31 bytes of 'E' followed by "30". The number at the end keeps two saves apart
    // even where length and letter coincide, which happens every 39000 writes.
    return QByteArray(static_cast<qsizetype>(n % 3000 + 1), static_cast<char>('A' + n % 26)) +
           QByteArray::number(n);
}

// Writer and check both build their store here, and take the image from sessionImage, so they
// address the same sidecar.
AnnotationSessionStore sessionStore(const Trial& trial) {
    return AnnotationSessionStore(trial.path(QStringLiteral("sessions")), {[] { return true; }, {}});
}

QUrl sessionImage(const Trial& trial) {
    return QUrl::fromLocalFile(trial.path(QStringLiteral("shot.png")));
}

[[noreturn]] void writeSessions(const Trial& trial) {
    const QUrl image = sessionImage(trial);
    // Written once, before any session: a changed image would void every sidecar.
    if (!QFile::exists(image.toLocalFile()) && !captureImage(0).save(image.toLocalFile(), "PNG")) {
        std::fprintf(stderr, "session image could not be written\n");
        std::_Exit(3);
    }
    AnnotationSessionStore store = sessionStore(trial);
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        // Each pass builds a new session with exactly one annotation, so finding none or several
        // on reading means the sidecar is not what one save wrote.
        AnnotationSessionData session;
        session.originalImageData = sessionOriginal(n);
        AnnotationProperties style;
        style.strokeColor = Qt::red;
        session.annotations.append({QUuid::createUuid(),
                                    AnnotationType(AnnotationType::Text{QString::number(n)}),
                                    QRectF(10, 10, 80, 20), style});
        if (store.persist(session, image))
            trial.commit(n);
    }
}

int checkSessions(const Trial& trial) {
    const qint64 committed = trial.lastCommitted();
    // Whatever makes load() come back empty, it counts as a loss as soon as one save is committed.
    const auto session = sessionStore(trial).load(sessionImage(trial));
    if (!session)
        return committed == 0 ? 0 : fail(QStringLiteral("session gone after save %1").arg(committed));
    const auto* text = session->annotations.size() == 1
                           ? session->annotations.first().type.as<AnnotationType::Text>()
                           : nullptr;
    if (!text)
        return fail(QStringLiteral("session holds no single text annotation"));
    // Text that is not a number converts to 0, which is behind every committed save.
    const qint64 n = text->text.toLongLong();
    if (n < committed)
        return fail(QStringLiteral("session lost save %1 (sidecar holds %2)").arg(committed).arg(n));
    // The bytes are compared with those of the number in the annotation, so a sidecar mixed from
    // two saves fails even when each part is intact.
    if (session->originalImageData != sessionOriginal(n))
        return fail(QStringLiteral("session original does not belong to save %1").arg(n));
    return 0;
}

// config.toml: each sync writes settings that name their number; the file is a dotfiles link, so
// the link's target is what each write replaces.
void configSettings(UserDefaults& defaults, FakeConfigurationStores& stores, qint64 n) {
    // The three settings move with different periods, so neighbouring writes differ in several
    // places and in length. Write 17 exports to "/trial/config-17", keeps the first kind alone (17
    // % 17 + 1 = 1) and retains 18 days; write 16 asks for the first 17 kinds. The location is the
    // one value that names the write outright, and checkConfig reads the number from it.
    stores.exportLocation = QStringLiteral("/trial/config-%1").arg(n);
    stores.order = FakeConfigurationStores::allKinds().mid(0, static_cast<int>(n % 17) + 1);
    defaults.set(QStringLiteral("diagnostics.retentionDays"), n % 30 + 1);
}

// Builds the text that write n should have left, with the same configSettings and the same service
// as the writer. It has a defaults file of its own, so what the writer stored in
// config-defaults.json does not enter the expected text.
QString configText(const Trial& trial, qint64 n) {
    UserDefaults defaults(trial.path(QStringLiteral("config-check-defaults.json")));
    FakeConfigurationStores stores;
    configSettings(defaults, stores, n);
    return ZelkConfigurationService(defaults, {trial.folder, trial.folder}, &stores).exportTOML();
}

[[noreturn]] void writeConfig(const Trial& trial) {
    const QString link = trial.path(QStringLiteral("zelk-screenshot/config.toml"));
    // isSymLink() looks at the link itself, so a link whose target is not written yet is
    // recognised and left alone. If a kill came before the link was made, the steps run again;
    // mkpath accepts folders that exist already.
    if (!QFileInfo(link).isSymLink()) {
        QDir().mkpath(trial.path(QStringLiteral("zelk-screenshot")));
        QDir().mkpath(trial.path(QStringLiteral("dotfiles")));
        QFile::link(trial.path(QStringLiteral("dotfiles/config.toml")), link);
    }
    UserDefaults defaults(trial.path(QStringLiteral("config-defaults.json")));
    FakeConfigurationStores stores;
    ZelkConfigurationService service(defaults, {trial.folder, trial.folder}, &stores);
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        configSettings(defaults, stores, n);
        // The first call either writes or asks for confirmation. In the second case the signature
        // it observed is passed on to the call that takes the file over, and the write counts if
        // that call returns a value.
        auto synced = service.syncManagedConfigIfSafe();
        bool written = synced && synced->status == ZelkConfigurationSyncStatus::synced;
        // A kill between the file and the settings leaves a file we did not mark: take it over.
        if (synced && synced->status == ZelkConfigurationSyncStatus::needsConfirmation)
            written = service
                          .syncManagedConfigToCurrentSettingsIfUnchanged(std::nullopt,
                                                                         synced->observedFileSignature)
                          .has_value();
        // The settings are stored before the number is logged. A kill anywhere before commit(n)
        // leaves the log at the previous write, and the next life starts with n again.
        defaults.synchronize();
        if (written)
            trial.commit(n);
    }
}

int checkConfig(const Trial& trial) {
    const QString link = trial.path(QStringLiteral("zelk-screenshot/config.toml"));
    const qint64 committed = trial.lastCommitted();
    // exists() follows the link, so a link with no target counts as a missing file. A regular file
    // put in the link's place gets past this test and is caught by the next one.
    if (!QFileInfo(link).exists())
        return committed == 0 ? 0 : fail(QStringLiteral("config.toml gone after write %1").arg(committed));
    if (!QFileInfo(link).isSymLink())
        return fail(QStringLiteral("config.toml is no longer a link"));
    QFile in(link);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("config.toml unreadable: ") + in.errorString());
    const QString text = QString::fromUtf8(in.readAll());
    const auto document = SimpleTOMLParser::parse(text);
    if (!document)
        return fail(QStringLiteral("config.toml does not parse: ") + document.error().description());
    // A missing key or a value that is not a string ends up as an empty location, which the
    // pattern below rejects.
    const QString location = document->value(QStringLiteral("general"), QStringLiteral("export_location"))
                                 .value_or(SimpleTOMLValue::string({}))
                                 .stringValue()
                                 .value_or(QString());
    static const QRegularExpression named(QStringLiteral("^/trial/config-(\\d+)$"));
    const auto match = named.match(location);
    if (!match.hasMatch())
        return fail(QStringLiteral("config.toml names no write: ") + location);
    // With 7 committed, the file may hold 7, or 8 if the kill came after the file was replaced and
    // before the commit. 6 would be a lost write.
    const qint64 n = match.captured(1).toLongLong();
    // The last committed write, or the one the kill interrupted.
    if (n != committed && n != committed + 1)
        return fail(
            QStringLiteral("config.toml holds write %1 after committed write %2").arg(n).arg(committed));
    // Parsing alone would accept a file with lines missing, so the whole text is compared.
    if (text != configText(trial, n))
        return fail(QStringLiteral("config.toml is not whole write %1").arg(n));
    return 0;
}

// GIF conversions: movie n converts to "clip-<n>.gif" (or "clip-<n> 2.gif" when a kill came between
// the GIF's move into place and its commit), through the real writer and frame encoder.
QString gifMovie(const Trial& trial, qint64 n) {
    // The path gives the conversion its folder and base name. No movie is put there: the reader is
    // a fake that ignores the path, and checkGIFs would reject a .mov file in this folder.
    return trial.path(QStringLiteral("gifs/clip-%1.mov").arg(n));
}

[[noreturn]] void writeGIFs(const Trial& trial) {
    QDir().mkpath(trial.path(QStringLiteral("gifs")));
    for (qint64 n = trial.lastCommitted() + 1;; ++n) {
        GIFConverter::Dependencies deps;
        deps.openReader =
            [](const QString&) -> std::expected<std::unique_ptr<MovieSampleReader>, MediaError> {
            // Six frames: a kill 0–60 ms after a commit then lands anywhere in the next
            // conversion, its end and the move into place among them, and a life costs little.
            return std::make_unique<FakeMovieSampleReader>(MovieTrackInfo{0.4, true, {160, 90}},
                                                           FakeMovieSampleReader::evenly(0.4, 30));
        };
        auto conversion = GIFConverter::convert(gifMovie(trial, n), {}, {}, {}, deps);
        const auto result = QCoro::waitFor(conversion);
        // Unlike the other loops, this one ends at the first failure instead of going on to the
        // next number, so the committed GIFs have no gaps. Status 4 sets a failed conversion apart
        // from the 3 used when the log cannot be written.
        if (!result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error().localizedDescription()));
            std::_Exit(4);
        }
        trial.commit(n);
    }
}

// A GIF whose name, size and time were seen whole by an earlier check is not decoded again: the
// writer never touches a GIF once it is in place, and decoding hundreds of them at every kill would
// make the trials last hours.
QString gifStamp(const QFileInfo& info) {
    // One line of the list of checked files, for example clip-3.gif, 51200 and 1700000000000
    // separated by tabs. If the size or the time changes, the stamp no longer matches and the GIF
    // is decoded again.
    return info.fileName() + u'\t' + QString::number(info.size()) + u'\t' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

int checkGIFs(const Trial& trial) {
    const QDir folder(trial.path(QStringLiteral("gifs")));
    static const QRegularExpression finalName(QStringLiteral("^clip-(\\d+)(?: \\d+)?\\.gif$"));
    const QString checkedPath = trial.path(QStringLiteral("gifs-checked"));
    QSet<QString> checked;
    if (QFile list(checkedPath); list.open(QIODevice::ReadOnly))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.isEmpty())
                checked.insert(QString::fromUtf8(line));
    QStringList newlyChecked;
    QSet<qint64> whole;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        // Leftovers have to carry both the leading dot and the ending; another name that is not a
        // final one fails the check below.
        if (name.startsWith(u'.') && name.endsWith(QStringLiteral(".partial")))
            continue; // the hidden file of a conversion the kill stopped
        const auto match = finalName.match(name);
        if (!match.hasMatch())
            return fail(QStringLiteral("unexpected file among the GIFs: ") + name);
        // Noted before the skip for files already checked, since the loop over the committed
        // numbers needs those as well. "clip-3 2.gif" also counts as 3, so either name satisfies
        // commit 3.
        whole.insert(match.captured(1).toLongLong());
        const QString stamp = gifStamp(info);
        if (checked.contains(stamp))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("GIF unreadable: ") + name);
        const QByteArray bytes = file.readAll();
        // A GIF ends with the trailer byte 0x3B, a semicolon, so a file cut short is usually
        // caught here, before the costlier decoding.
        if (!bytes.startsWith("GIF89a") || !bytes.endsWith(';'))
            return fail(QStringLiteral("partial GIF under its final name: %1 (%2 bytes)")
                            .arg(name)
                            .arg(bytes.size()));
        QImageReader reader(info.filePath(), "GIF");
        int frames = 0;
        // The counter goes up after a frame has been read, so the message names the broken frame
        // counted from 0.
        for (; reader.canRead(); ++frames)
            if (reader.read().isNull())
                return fail(QStringLiteral("GIF %1 breaks at frame %2").arg(name).arg(frames));
        // A single frame would decode without error, yet the movie behind it has several.
        if (frames < 2)
            return fail(QStringLiteral("GIF %1 holds %2 frames").arg(name).arg(frames));
        newlyChecked.append(stamp);
    }
    for (const qint64 n : trial.committed())
        if (!whole.contains(n))
            return fail(QStringLiteral("committed GIF %1 is gone").arg(n));
    // Reached when every GIF has passed; a failed check records nothing, and its files are decoded
    // again next time. If the list cannot be opened for writing, the cost is the same repeated
    // decoding, so that is no failure.
    if (!newlyChecked.isEmpty()) {
        QFile list(checkedPath);
        if (list.open(QIODevice::WriteOnly | QIODevice::Append))
            list.write((newlyChecked.join(u'\n') + u'\n').toUtf8());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QGuiApplication, which picks its platform plugin while it is
    // constructed. With "offscreen" the trials need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args[1] != QLatin1String("write") && args[1] != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: %s write|check settings|capture|history|session|config|gif <folder>\n",
                     argv[0]);
        return 2;
    }
    const Trial trial{args[3]};
    QDir().mkpath(trial.folder);
    const QString& kind = args[2];
    const bool write = args[1] == QLatin1String("write");
    // The write functions do not return: they run until the kill or leave through _Exit. The ", 0"
    // merely gives both branches of the conditional the type int.
    if (kind == QLatin1String("settings"))
        return write ? (writeSettings(trial), 0) : checkSettings(trial);
    if (kind == QLatin1String("capture"))
        return write ? (writeCaptures(trial), 0) : checkCaptures(trial);
    if (kind == QLatin1String("history"))
        return write ? (writeHistory(trial), 0) : checkHistory(trial);
    if (kind == QLatin1String("session"))
        return write ? (writeSessions(trial), 0) : checkSessions(trial);
    if (kind == QLatin1String("config"))
        return write ? (writeConfig(trial), 0) : checkConfig(trial);
    if (kind == QLatin1String("gif"))
        return write ? (writeGIFs(trial), 0) : checkGIFs(trial);
    // fail() returns 1, so this exits with 2 like the usage error above, and a mistyped kind is
    // not taken for a failed check.
    return fail(QStringLiteral("unknown kind ") + kind) + 1;
}
