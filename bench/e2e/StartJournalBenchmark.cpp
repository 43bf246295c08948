// The start of an instance that an earlier run left a journal of owed capture rows: from the
// launch with a full-screen capture link to the capture's file (the first request answered), and
// to the journal's end (every row taken up), for no journal, 1,000 rows whose files are gone, 300
// movies and 1,000 screenshots in the save folder. A returning user; each run a fresh home. A start
// that waits more than half a second longer with a journal than without fails the benchmark.
// Arguments: <launcher> <movie> [runs]; the movie is copied for the movie rows.
#include "e2e/EndToEndSupport.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace EndToEnd;

namespace {

struct Journal {
    const char* name;
    const char* kind; // the rows' kind, none for no journal
    int rows;
    const char* suffix;
};

// The journal and its files, as an earlier run killed before its rows went in leaves them.
void seedJournal(const QString& home, const QString& out, const Journal& j, const QByteArray& screenshot,
                 const QByteArray& movie) {
    if (!j.kind)
        return;
    QJsonArray rows;
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < j.rows; ++i) {
        const QString path = QStringLiteral("%1/owed-%2.%3").arg(out).arg(i).arg(QLatin1String(j.suffix));
        if (QByteArray(j.name) != "gone rows") {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return;
            f.write(QByteArray(j.kind) == "recording" ? movie : screenshot);
        }
        rows.append(QJsonObject{{QStringLiteral("filePath"), path},
                                {QStringLiteral("kind"), QLatin1String(j.kind)},
                                {QStringLiteral("capturedAt"), double(at - j.rows + i)}});
    }
    const QString support = home + QStringLiteral("/.local/share/Zelk Rovozizoro");
    QDir().mkpath(support);
    QFile f(support + QStringLiteral("/pending-capture-rows.json"));
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("rows"), rows}})
                    .toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const BenchUser::User user = BenchUser::takeFromArguments(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <launcher> <movie> [runs]\n", argv[0]);
        return 2;
    }
    BenchUser::printHeader(user);
    const QString launcher = QString::fromLocal8Bit(argv[1]);
    QFile movieFile(QString::fromLocal8Bit(argv[2]));
    if (!movieFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no movie at %s\n", argv[2]);
        return 2;
    }
    const QByteArray movie = movieFile.readAll();
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray screenshot;
    {
        QBuffer buffer(&screenshot);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }

    const Journal journals[] = {{"no journal", nullptr, 0, ""},
                                {"gone rows", "screenshot", 1000, "png"},
                                {"movies", "recording", 300, "mp4"},
                                {"screenshots", "screenshot", 1000, "png"}};
    constexpr int timeoutMs = 120000;
    int failures = 0;
    constexpr int heldAtMostMs = 500;
    double floorMs = 0;
    for (const Journal& j : journals) {
        std::vector<double> toFile, toJournalEnd;
        QString takenUp;
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir dir;
            const Folders folders = makeFolders(dir.path(), user);
            {
                UserDefaults defaults(BenchUser::defaultsPath(folders.home));
                defaults.set(QStringLiteral("exportLocation"), folders.out);
                defaults.synchronize();
            }
            seedJournal(folders.home, folders.out, j, screenshot, movie);
            const QString journal =
                folders.home + QStringLiteral("/.local/share/Zelk Rovozizoro/pending-capture-rows.json");
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ::inotify_add_watch(watch, QFile::encodeName(folders.out).constData(), IN_MOVED_TO | IN_CREATE);

            QProcessEnvironment env;
            for (const std::string& s : environmentFor(folders.home)) {
                const size_t eq = s.find('=');
                env.insert(QString::fromStdString(s.substr(0, eq)), QString::fromStdString(s.substr(eq + 1)));
            }
            QProcess app;
            app.setProcessEnvironment(env);
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const auto t0 = Clock::now();
            app.start(launcher, {QStringLiteral("zurivedizoduvu://capture/fullscreen")});
            const auto file = awaitFile(watch, ".png", timeoutMs);
            const double fileMs = msSince(t0);
            while (QFileInfo::exists(journal) && msSince(t0) < timeoutMs)
                QTest::qWait(20);
            const double endMs = msSince(t0);
            const bool ended = !QFileInfo::exists(journal);
            // With no instance running, the launcher becomes the instance (exec).
            ::kill(pid_t(app.processId()), SIGTERM);
            const QRegularExpression taken(QStringLiteral("Pending capture rows taken up \\{([^}]*)\\}"));
            const auto match = taken.match(logText(folders.home));
            if (match.hasMatch())
                takenUp = match.captured(1);
            ::close(watch);
            app.waitForFinished(10000);
            if (!file || !ended) {
                std::printf("FAILED %s: run %d, %s\n", j.name, i + 1,
                            !file ? "no capture file" : "the journal stayed");
                // What the instance said of its rows.
                for (const QString& line : logText(folders.home).split(u'\n'))
                    if (line.contains(QLatin1String("istory")) ||
                        line.contains(QLatin1String("ending capture")))
                        std::printf("  %s\n", qPrintable(line));
                ++failures;
                continue;
            }
            toFile.push_back(fileMs);
            if (j.kind)
                toJournalEnd.push_back(endMs);
        }
        const Stats start = statsOf(toFile);
        report(qPrintable(QStringLiteral("%1: launch -> capture file").arg(QLatin1String(j.name))), start);
        // The rows owed go in beside the start, never before its first request.
        if (!j.kind)
            floorMs = start.median;
        else if (start.samples > 0 && start.median > floorMs + heldAtMostMs) {
            std::printf("FAILED %s: the start waited %.0f ms longer than without a journal (bound %d ms)\n",
                        j.name, start.median - floorMs, heldAtMostMs);
            ++failures;
        }
        if (j.kind)
            report(qPrintable(QStringLiteral("%1: launch -> journal taken up").arg(QLatin1String(j.name))),
                   statsOf(toJournalEnd), takenUp);
    }
    return failures ? 1 : 0;
}
