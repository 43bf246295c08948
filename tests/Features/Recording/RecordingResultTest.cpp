// The recording result panel: its size and place, the card in every phase, and what each action
// does to the movie, the GIF and the metadata.
#include "Features/Recording/Components/RecordingResultView.h"
#include "Features/Recording/Components/RecordingResultWindow.h"
#include "Features/Recording/Managers/RecordingResultController.h"
#include "Features/Recording/Models/RecordingResultModel.h"
#include "Platform/Media/MoviePlayer.h"
#include "Services/Capture/CaptureRowJournal.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "support/RecordingLogger.h"
#include "support/TestMovies.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using Phase = RecordingResultModel::Phase;

// The three static functions are checked on plain rectangles, with no window shown. They build on
// each other: chromeSize gives the card's size, chromeOrigin places a card of that size, and
// windowFrame grows the placed card by its shadow margin.
TEST(RecordingResultWindow, SizeAndPlaceFollowTheAnchorAndTheVisibleFrame) {
    struct Case {
        const char* name;
        QRectF anchor;
        QRectF frame;
        QSizeF size;
    };
    // Each height is a preview plus a 72-point bar. An empty anchor has no aspect to follow and
    // gets 480 by 270, so 342. The 1600 by 900 anchor is cut to 960 wide, its 16:9 gives 540, and
    // 612 results. The 300 by 200 anchor is widened to 480, where its 3:2 gives 320, so 392. On
    // the low display the aspect gives way: 160 are left for the preview, so 232.
    const Case cases[] = {
        {"empty anchor", QRectF(100, 100, 0, 0), QRectF(0, 0, 1440, 875), {480, 342}},
        {"large anchor", QRectF(0, 0, 1600, 900), QRectF(0, 0, 1440, 875), {960, 612}},
        {"narrow display", QRectF(0, 0, 1600, 900), QRectF(0, 0, 520, 900), {480, 342}},
        {"low display", QRectF(0, 0, 1600, 900), QRectF(0, 0, 1440, 250), {480, 232}},
        {"small anchor", QRectF(0, 0, 300, 200), QRectF(0, 0, 1440, 875), {480, 392}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingResultWindow::chromeSize(c.anchor.size(), c.frame), c.size) << c.name;

    // The first card's place is worked out from centres: the anchor's is (600, 400), and half the
    // card, 240 by 171, taken off gives (360, 229).
    const QRectF frame(0, 0, 1440, 875);
    // Centred on the anchor; near an edge held 10 points inside; a frame too small: the lower bound.
    EXPECT_EQ(RecordingResultWindow::chromeOrigin({480, 342}, QRectF(400, 300, 400, 200), frame),
              QPointF(360, 229));
    // Centring would give (1180, 694). The upper bounds are 1440 - 480 - 10 = 950 and 875 - 342 -
    // 10 = 523, and both apply.
    EXPECT_EQ(RecordingResultWindow::chromeOrigin({480, 342}, QRectF(1400, 860, 40, 10), frame),
              QPointF(950, 523));
    // The anchor's centre is (-45, -45), so centring gives a negative origin on both axes and the
    // lower bound of 10 holds.
    EXPECT_EQ(RecordingResultWindow::chromeOrigin({480, 342}, QRectF(-50, -50, 10, 10), frame),
              QPointF(10, 10));
    // In a 300-point frame the upper bound for x would be 300 - 480 - 10 = -190, below the lower
    // bound of 10. The bounds cross, so their order matters: the lower one must win, which keeps
    // the card's top left corner in view.
    EXPECT_EQ(RecordingResultWindow::chromeOrigin({480, 342}, QRectF(0, 0, 10, 10), QRectF(0, 0, 300, 300)),
              QPointF(10, 10));

    // The window is the card and its shadow's margin, never past the frame; a card past the frame
    // itself keeps its whole margin.
    EXPECT_EQ(RecordingResultWindow::windowFrame(QRectF(360, 229, 480, 342), frame),
              QRectF(360, 229, 480, 342) + QMarginsF(16, 16, 16, 16));
    // With 16 points all round the window would run from (934, 507) to (1446, 881). Cut at the
    // frame's 1440 and 875 it is 506 by 368, so the shadow is lost only on the right and at the
    // bottom.
    EXPECT_EQ(RecordingResultWindow::windowFrame(QRectF(950, 523, 480, 342), frame),
              QRectF(934, 507, 506, 368));
    // Here the margin is cut at the top left: 10 - 16 = -6 becomes 0 on both axes, while the right
    // and bottom edges stay at 506 and 368.
    EXPECT_EQ(RecordingResultWindow::windowFrame(QRectF(10, 10, 480, 342), frame), QRectF(0, 0, 506, 368));
    // Cutting at this frame would cut the card itself, so no cut is made and the origin may go
    // negative, to (-6, -6).
    EXPECT_EQ(RecordingResultWindow::windowFrame(QRectF(10, 10, 480, 342), QRectF(0, 0, 300, 300)),
              QRectF(10, 10, 480, 342) + QMarginsF(16, 16, 16, 16));
}

// A player the test drives: a fixed duration and a clock it sets.
class ScriptedPlayer : public MoviePlayer {
public:
    // A duration of 0 plays the part of a movie whose length is not known yet.
    explicit ScriptedPlayer(double duration) : m_duration(duration) {}
    void play() override { playing = true; }
    void pause() override { playing = false; }
    // Keeps every requested position, so a test can tell a seek that was made from a clock that
    // merely stands at that value. The value is stored as given: clamping is the model's work, not
    // the player's.
    void seek(double seconds) override {
        seeks.push_back(seconds);
        time = seconds;
    }
    bool isPlaying() const override { return playing; }
    double currentTime() const override { return time; }
    double duration() const override { return m_duration; }

    // The state is public so that a test can move the clock or read the play state behind the
    // model's back.
    bool playing = false;
    double time = 0;
    std::vector<double> seeks;

private:
    double m_duration;
};

TEST(RecordingResultModel, PlaysFromTheStartNearTheEndAndSeeksOnlyOnceTheDurationIsKnown) {
    auto owned = std::make_unique<ScriptedPlayer>(10);
    // The model takes ownership, so this raw pointer is valid only as long as the model lives.
    ScriptedPlayer* player = owned.get();
    // The phase follows from the mode: a video starts ready, a GIF starts converting. Being ready
    // is not enough to export, as the check on canExport shows; that needs an output URL too.
    RecordingResultModel model(QUrl::fromLocalFile(QStringLiteral("/tmp/x.mp4")), RecordingOutputMode::video,
                               std::move(owned));
    EXPECT_EQ(model.phase(), Phase::ready);
    EXPECT_FALSE(model.canExport()); // no output yet
    // seek takes a fraction of the duration, not seconds: 1.5 is clamped to 1, which is 10 s here,
    // and 0.96 below becomes 9.6 s.
    model.seek(1.5);                 // clamped to the end
    EXPECT_EQ(player->seeks.back(), 10);
    EXPECT_EQ(model.currentTime(), 10);
    model.seek(0.96);
    EXPECT_DOUBLE_EQ(model.currentTime(), 9.6);
    // The clock is set directly and the player announces nothing, so the model has to pick the new
    // time up by itself; hence the wait rather than an immediate check.
    player->time = 9.97;
    ASSERT_TRUE(waitUntil([&] { return model.currentTime() == 9.97; }));
    // 10 - 9.97 leaves 0.03 s, under the limit. Without the jump back to 0, play would stop again
    // almost at once.
    model.togglePlayback(); // within 0.05 s of the end: from the start
    EXPECT_EQ(player->seeks.back(), 0);
    EXPECT_TRUE(model.isPlaying() && player->playing);
    model.togglePlayback();
    EXPECT_FALSE(player->playing);

    // With a duration of 0 a fraction cannot be turned into a time, so the seek leaves the current
    // time at 0.
    RecordingResultModel unknown(QUrl(), RecordingOutputMode::gif, std::make_unique<ScriptedPlayer>(0));
    EXPECT_EQ(unknown.phase(), Phase::converting);
    unknown.seek(0.5);
    EXPECT_EQ(unknown.currentTime(), 0);
    // The fraction drawn stays between 0 and 1: 12 s of 10 is held at 1, and a zero duration gives
    // 0 instead of a division by zero.
    EXPECT_EQ(RecordingScrubber::playedFraction(12, 10), 1.0);
    EXPECT_EQ(RecordingScrubber::playedFraction(3, 0), 0.0);
}

TEST(RecordingResultView, SavingTextAndTheCardInEveryPhase) {
    // Without the percentage flag the fraction is ignored, so 0.3 does not appear in the text.
    EXPECT_EQ(RecordingResultView::savingText(false, 0.3), QStringLiteral("Saving recording…"));
    // Percentages are rounded to the nearest whole number, with a half going up: 42.6 and 42.5
    // both show 43. Truncating would show 42 for both.
    for (auto [progress, shown] :
         {std::pair{0.0, "0"}, {0.42, "42"}, {0.426, "43"}, {0.425, "43"}, {1.0, "100"}})
        EXPECT_EQ(RecordingResultView::savingText(true, progress),
                  QStringLiteral("Saving recording… %1%").arg(QLatin1String(shown)));

    // What the card must show after set has run on a new model: progress is whether the saving
    // label is visible, exportable covers Download and Finish and Copy, editable covers the edit
    // button. Close is not listed because it stays enabled in all the states.
    struct State {
        const char* name;
        RecordingOutputMode mode;
        std::function<void(RecordingResultModel&)> set;
        bool progress, exportable, editable;
    };
    // Export needs a finished file, so it is off while converting and while busy. Editing is off
    // only while busy. A failed GIF can still be exported because markFailed hands the model the
    // movie as its output.
    const State states[] = {
        {"converting", RecordingOutputMode::gif,
         [](RecordingResultModel& m) { m.setConversionProgress(0.42); }, true, false, true},
        {"ready", RecordingOutputMode::video,
         [](RecordingResultModel& m) { m.markReady(QUrl::fromLocalFile("/m.mp4")); }, false, true, true},
        {"busy", RecordingOutputMode::video,
         [](RecordingResultModel& m) {
             m.markReady(QUrl::fromLocalFile("/m.mp4"));
             m.setBusy(true);
         },
         true, false, false},
        {"failed", RecordingOutputMode::gif,
         [](RecordingResultModel& m) { m.markFailed(QUrl::fromLocalFile("/m.mp4")); }, false, true, true},
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const State& s : states) {
            // The model is declared before the view that is built on it, so it is destroyed after
            // the view.
            RecordingResultModel model(QUrl(), s.mode, std::make_unique<ScriptedPlayer>(75));
            s.set(model);
            // 270 is the preview's height; with the 72-point bar it fills the 342 set as the
            // view's height on the next line. The pixel positions checked below rest on these
            // numbers.
            RecordingResultView view(model, {}, 270, scheme);
            view.setFixedSize(480, 342);
            view.show();
            const QImage image = ViewRendering::grab(view);
            ViewRendering::saveArtifact(
                image, QStringLiteral("recording-result-%1-%2")
                           .arg(QLatin1String(s.name), scheme == ColorScheme::dark ? "dark" : "light"));
            // Buttons are found by accessible name, so these lookups also pin the names that
            // assistive tools read out.
            auto button = [&](const QString& name) {
                for (auto* b : view.findChildren<QAbstractButton*>())
                    if (b->accessibleName() == name)
                        return b;
                return static_cast<QAbstractButton*>(nullptr);
            };
            ASSERT_TRUE(button(QStringLiteral("Download"))) << s.name;
            EXPECT_EQ(button(QStringLiteral("Download"))->isEnabled(), s.exportable) << s.name;
            EXPECT_EQ(button(QStringLiteral("Finish and Copy to Clipboard"))->isEnabled(), s.exportable)
                << s.name;
            EXPECT_EQ(button(QStringLiteral("Edit screen recording"))->isEnabled(), s.editable) << s.name;
            EXPECT_TRUE(button(QStringLiteral("Close"))->isEnabled());
            // The label is looked up whether or not it is visible, since findChildren returns
            // hidden children too.
            QLabel* saving = nullptr;
            for (auto* l : view.findChildren<QLabel*>())
                if (l->accessibleName() == QStringLiteral("Saving progress"))
                    saving = l;
            EXPECT_EQ(saving->isVisible(), s.progress) << s.name;
            // The narrowest card still has room for how far the conversion is.
            if (s.mode == RecordingOutputMode::gif && s.progress) {
                // The converting state sets 0.42, so 42% is the text that must fit; a layout that
                // squeezed the label further would hide it.
                EXPECT_GE(saving->width(), saving->fontMetrics().horizontalAdvance(QStringLiteral("42%")))
                    << saving->width();
            }
            // The preview is black, the bar the scheme's panel colour, the scrubber track dark.
            EXPECT_LE(ViewRendering::distance(image.pixelColor(240, 135), Qt::black), 2) << s.name;
            // Row 338 lies in the bar, which runs from 270 to 342, and x = 20 is near its left
            // end. The preview's sample above is the centre of 480 by 270.
            EXPECT_LE(ViewRendering::distance(image.pixelColor(20, 338),
                                              QuorScreenshotTheme::panelBackground(scheme)),
                      3)
                << s.name;
            // The sample is near the right end, ten rows into the bar. The player's clock is at 0,
            // so this is unplayed track, and the same colour is expected in both schemes.
            EXPECT_LE(ViewRendering::distance(image.pixelColor(470, 280), QColor(31, 35, 41)), 2) << s.name;
        }
}

// A controller over a movie file, a scripted GIF conversion and recorded service calls.
struct Result {
    // Members are built in this order and destroyed in reverse, so the logger goes last, and dir,
    // which removes its folder and files, goes after the paths and the controller.
    RecordingLogger logger;
    QTemporaryDir dir;
    // The initialisers of movie and gif call dir, so dir has to stay declared above them.
    QString movie = dir.filePath(QStringLiteral("Recording.mp4"));
    QString gif = dir.filePath(QStringLiteral("Recording.gif"));
    std::optional<std::expected<QString, GIFConversionError>> conversion; // empty: never finishes
    // Set when the conversion is called, so a non-null value also tells a test that it has begun.
    // It is shared, so it can still be read after the controller is gone.
    std::shared_ptr<GIFConverter::Cancellation> cancellation;
    // Each list records the URLs one service was called with, in call order, so a test can check
    // both the file and the number of calls.
    std::vector<QUrl> copied, edited, metadataDeleted, automated;
    std::vector<QString> toasts;
    // The answer of the save panel, read when download() asks for it; empty means that no place
    // was chosen.
    std::optional<QUrl> destination;
    // The parameter is taken by value so that the coroutine keeps its own copy in its frame.
    static QCoro::Task<std::optional<QUrl>> chosen(std::optional<QUrl> d) { co_return d; }
    // Counts the controller's finished callback. A count rather than a flag, so that a second call
    // would show.
    int finished = 0;
    // True from the start of run() until its loop has ended; the destructor waits on it.
    bool converting = false;
    std::unique_ptr<RecordingResultController> controller;

    // An outcome passed in is stored before the controller exists, so run() finds it at once and
    // ends without waiting. Left out, the conversion hangs until the test sets the conversion
    // member or cancels.
    explicit Result(RecordingOutputMode mode,
                    std::optional<std::expected<QString, GIFConversionError>> outcome = {}) {
        conversion = std::move(outcome);
        writeFile(movie, "movie");
        RecordingResultController::Services s;
        // The lambda is no coroutine itself; it calls the member run(), whose frame refers to this
        // Result and not to the lambda's captures. The conversion can therefore go on after the
        // controller, which was given the services, is destroyed.
        s.convertGIF = [this](QString, std::function<void(double)> progress,
                              std::shared_ptr<GIFConverter::Cancellation> c) {
            cancellation = c;
            return run(std::move(progress), std::move(c));
        };
        s.runPostCaptureActions = [this](QUrl url) {
            automated.push_back(url);
            return done();
        };
        s.downloadDestination = [this](QString, QString, QStringList) { return chosen(destination); };
        s.copyToClipboard = [this](const QUrl& u) { copied.push_back(u); };
        s.openEditor = [this](const QUrl& u) { edited.push_back(u); };
        s.deleteMetadata = [this](const QUrl& u) { metadataDeleted.push_back(u); };
        s.showErrorToast = [this](const QString& m) { toasts.push_back(m); };
        // A fixed screen frame keeps the card's geometry the same on every machine.
        s.windowEnvironment = [] {
            RecordingResultWindow::Environment e;
            e.screenFrame = QRectF(0, 0, 1440, 875);
            return e;
        };
        // The scripted player replaces real playback, which could not work here: the movie file
        // holds only the word "movie".
        s.makeModel = [](const QUrl& url, RecordingOutputMode m) {
            return std::make_unique<RecordingResultModel>(url, m, std::make_unique<ScriptedPlayer>(5));
        };
        controller = std::make_unique<RecordingResultController>(QUrl::fromLocalFile(movie), mode,
                                                                 QRectF(100, 100, 640, 360), std::move(s),
                                                                 [this] { ++finished; });
        controller->show();
    }
    ~Result() {
        // A conversion still waiting ends before what it reads goes.
        controller.reset();
        // run() reads members of this object each time it wakes, so it has to end before they are
        // destroyed. Cancelling breaks its loop at the next 5 ms tick, and the wait lets that tick
        // happen. The pointer is null in video mode, where no conversion began.
        if (cancellation)
            cancellation->cancel();
        waitUntil([&] { return !converting; });
    }
    static void writeFile(const QString& path, const QByteArray& data) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
    }
    static QCoro::Task<void> done() { co_return; }
    // Stands in for the converter: reports half done, then sleeps in 5 ms steps until the test
    // supplies an outcome or the conversion is cancelled. The sleeps give control back to the
    // event loop, so the test goes on meanwhile.
    QCoro::Task<std::expected<QString, GIFConversionError>>
    run(std::function<void(double)> progress, std::shared_ptr<GIFConverter::Cancellation> c) {
        converting = true;
        // Reported before the first sleep, so the model already shows 0.5 when a Result has been
        // constructed.
        progress(0.5);
        while (!conversion && !c->isCancelled()) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        converting = false;
        // Cancellation is checked first because the outcome may still be empty then, and reading
        // an empty optional is undefined.
        if (c->isCancelled())
            co_return std::unexpected(GIFConversionError::cancelled());
        // Only a success puts a file at the GIF's path; after a failure none exists, as the tests
        // of the kept movie expect.
        if (*conversion)
            writeFile(gif, "gif");
        co_return *conversion;
    }
};

TEST(RecordingResultController, GifModeDeletesTheMovieOnlyWhenAGifStands) {
    {
        // Converted, then copied: the GIF on the clipboard, the movie and its metadata gone.
        Result r(RecordingOutputMode::gif);
        EXPECT_EQ(r.controller->model().phase(), Phase::converting);
        EXPECT_DOUBLE_EQ(r.controller->model().conversionProgress(), 0.5);
        // Setting the outcome releases the sleeping conversion; the phase changes only once the
        // event loop has run, hence the wait.
        r.conversion = r.gif;
        ASSERT_TRUE(waitUntil([&] { return r.controller->model().phase() == Phase::ready; }));
        EXPECT_EQ(r.automated, std::vector<QUrl>{QUrl::fromLocalFile(r.gif)});
        r.controller->finishAndCopy();
        EXPECT_EQ(r.copied, std::vector<QUrl>{QUrl::fromLocalFile(r.gif)});
        EXPECT_FALSE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(QFileInfo::exists(r.gif));
        EXPECT_EQ(r.metadataDeleted.size(), 1u);
        EXPECT_EQ(r.finished, 1);
        // finishAndCopy has already closed the panel, so this close must do nothing and the
        // callback must not run twice.
        r.controller->close();
        EXPECT_EQ(r.finished, 1);
    }
    {
        // A failed conversion: the movie is the recording. It gets the after-capture actions and its
        // history row, the toast says why and where it is, Finish and Copy copies it and the close
        // after it keeps it.
        Result r(RecordingOutputMode::gif,
                 std::unexpected(GIFConversionError::writeFailed(QStringLiteral("No space left on device"))));
        ASSERT_TRUE(waitUntil([&] { return r.controller->model().phase() == Phase::failed; }));
        EXPECT_EQ(r.toasts, std::vector<QString>{QStringLiteral("The GIF could not be made: No space left on "
                                                                "device. The recording was kept as %1.")
                                                     .arg(r.movie)});
        EXPECT_EQ(r.automated, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        EXPECT_TRUE(r.controller->model().canExport());
        r.controller->finishAndCopy();
        EXPECT_EQ(r.copied, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(r.metadataDeleted.empty());
        EXPECT_EQ(r.finished, 1);
    }
    {
        // Downloaded after a failed conversion: the kept movie is copied, and stays.
        Result r(RecordingOutputMode::gif, std::unexpected(GIFConversionError::noFrames()));
        ASSERT_TRUE(waitUntil([&] { return r.controller->model().phase() == Phase::failed; }));
        const QString target = r.dir.filePath(QStringLiteral("Copy.mp4"));
        r.destination = QUrl::fromLocalFile(target);
        r.controller->download();
        ASSERT_TRUE(waitUntil([&] { return r.finished == 1; }));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("movie"));
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(r.metadataDeleted.empty());
    }
    {
        // Closed while converting, the controller gone: the GIF is finished all the same and listed,
        // and only then does the movie go.
        Result r(RecordingOutputMode::gif);
        ASSERT_TRUE(waitUntil([&] { return r.cancellation != nullptr; }));
        r.controller->close();
        // Destroying the controller after close() must not cancel the conversion: the close
        // promised a GIF, and the movie is its source until it is written.
        r.controller.reset();
        EXPECT_FALSE(r.cancellation->isCancelled());
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        r.conversion = r.gif;
        ASSERT_TRUE(waitUntil([&] { return !r.automated.empty(); }));
        EXPECT_EQ(r.automated, std::vector<QUrl>{QUrl::fromLocalFile(r.gif)});
        EXPECT_FALSE(QFileInfo::exists(r.movie));
        EXPECT_EQ(r.metadataDeleted.size(), 1u);
        EXPECT_EQ(r.finished, 1);
    }
    {
        // Closed while converting, and the conversion fails: the movie stays, said where it is.
        Result r(RecordingOutputMode::gif);
        ASSERT_TRUE(waitUntil([&] { return r.cancellation != nullptr; }));
        r.controller->close();
        r.controller.reset();
        r.conversion = std::unexpected(GIFConversionError::noFrames());
        // With the controller gone there is no phase to wait for, so the log entry serves as the
        // signal. The after-capture actions may come later and get a wait of their own below.
        ASSERT_TRUE(waitUntil([&] { return r.logger.contains(QStringLiteral("GIF source video kept")); }));
        const auto kept = r.logger.entries(QStringLiteral("GIF source video kept"));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept.front().context->value(QStringLiteral("path")), r.movie);
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(r.metadataDeleted.empty());
        ASSERT_TRUE(waitUntil([&] { return !r.automated.empty(); }));
        EXPECT_EQ(r.automated, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        ASSERT_EQ(r.toasts.size(), 1u);
        EXPECT_TRUE(r.toasts.front().contains(r.movie)) << r.toasts.front().toStdString();
    }
    {
        // The application ends with the panel of a GIF that stands still open: the movie goes as a
        // close takes it, and the GIF stays.
        Result r(RecordingOutputMode::gif);
        r.conversion = r.gif;
        ASSERT_TRUE(waitUntil([&] { return r.controller->model().phase() == Phase::ready; }));
        // Destruction without close() stands for the application ending. It cleans up as a close
        // would, but the finished callback is not run, so the count stays 0.
        r.controller.reset();
        EXPECT_FALSE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(QFileInfo::exists(r.gif));
        EXPECT_EQ(r.metadataDeleted, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        EXPECT_EQ(r.finished, 0);
    }
    {
        // It ends while the GIF is made, or after it failed: the movie, the only copy, stays.
        Result converting(RecordingOutputMode::gif);
        ASSERT_TRUE(waitUntil([&] { return converting.cancellation != nullptr; }));
        // Unlike the cases above, close() was not called first, so the GIF is not yet made and
        // deleting the movie would lose the recording.
        converting.controller.reset();
        EXPECT_TRUE(QFileInfo::exists(converting.movie));
        Result failed(RecordingOutputMode::gif, std::unexpected(GIFConversionError::noFrames()));
        ASSERT_TRUE(waitUntil([&] { return failed.controller->model().phase() == Phase::failed; }));
        failed.controller.reset();
        EXPECT_TRUE(QFileInfo::exists(failed.movie));
        EXPECT_TRUE(converting.metadataDeleted.empty());
        EXPECT_TRUE(failed.metadataDeleted.empty());
    }
    {
        // Edited while converting: the editor gets the movie, which stays.
        Result r(RecordingOutputMode::gif);
        r.controller->edit();
        EXPECT_EQ(r.edited, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        EXPECT_TRUE(r.metadataDeleted.empty());
    }
}

TEST(RecordingResultController, DownloadsCopyOrCountTheOutputItselfAsDone) {
    {
        // Onto the movie itself (the save panel over the same file): nothing is lost, and it closes.
        Result r(RecordingOutputMode::video);
        EXPECT_EQ(r.automated, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
        // The "./" makes this path differ as text from the movie's, so a plain string comparison
        // would not see that both name one file.
        r.destination = QUrl::fromLocalFile(r.dir.filePath(QStringLiteral("./Recording.mp4")));
        r.controller->download();
        ASSERT_TRUE(waitUntil([&] { return r.finished == 1; }));
        QFile f(r.movie);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("movie"));
    }
    {
        // Elsewhere, over an older file: copied, then closed; the movie stays in video mode.
        Result r(RecordingOutputMode::video);
        const QString target = r.dir.filePath(QStringLiteral("Copy.mp4"));
        Result::writeFile(target, "old");
        r.destination = QUrl::fromLocalFile(target);
        r.controller->download();
        r.controller->download(); // ignored while the copy runs, and once closed
        ASSERT_TRUE(waitUntil([&] { return r.finished == 1; }));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("movie"));
        EXPECT_TRUE(QFileInfo::exists(r.movie));
        // The two files are the movie and its copy. Hidden files are counted too, so a temporary
        // file left behind by the copy would make three.
        EXPECT_EQ(QDir(r.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
    {
        // Into a folder that is not there: the toast, and the panel stays with its actions.
        Result r(RecordingOutputMode::video);
        r.destination = QUrl::fromLocalFile(r.dir.filePath(QStringLiteral("missing/Copy.mp4")));
        r.controller->download();
        // A failed download has to clear the busy state again; otherwise the panel would stay open
        // with its actions disabled.
        ASSERT_TRUE(waitUntil([&] { return !r.controller->model().isBusy(); }));
        EXPECT_EQ(r.toasts.size(), 1u);
        EXPECT_EQ(r.finished, 0);
        EXPECT_TRUE(r.logger.contains(QStringLiteral("Recording download failed")) ||
                    !r.logger.entriesWithPrefix(QStringLiteral("Recording download failed")).empty());
        EXPECT_TRUE(r.controller->model().canExport());
    }
}

TEST(RecordingResultController, TheCardKeysActOnTheController) {
    Result r(RecordingOutputMode::video);
    RecordingResultWindow* window = r.controller->window();
    ASSERT_TRUE(window);
    // The 640 by 360 anchor keeps its size and gains the 72-point bar, so 432. Its centre is (420,
    // 280), and taking off 320 and 216 gives (100, 64).
    EXPECT_EQ(window->cardFrame(), QRectF(QPointF(100, 64), QSizeF(640, 432)));
    // The keys are the panel's: they act while it is the active window.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->view(), Qt::Key_Space);
    EXPECT_TRUE(r.controller->model().isPlaying());
    // Return does what Finish and Copy does, closing the panel, so the checks after it go through
    // r and no longer through the window.
    QTest::keyClick(window->view(), Qt::Key_Return);
    EXPECT_EQ(r.copied, std::vector<QUrl>{QUrl::fromLocalFile(r.movie)});
    EXPECT_EQ(r.finished, 1);
    EXPECT_TRUE(QFileInfo::exists(r.movie)); // video mode deletes nothing
}

// A GIF recording's road from the movie to its GIF's row, through the real converter and the real
// journal of owed rows: killed (SIGKILL) at each step, then a start. The movie is listed unless its
// GIF is, a GIF whose row was owed is listed, and no partial GIF is left. The road runs in a
// child of this test, told its step by ZR_GIF_KILL_STEP; it ends at that step by the signal.
TEST(GIFRecordingKill, AStartAfterAKillAtEachStepListsTheMovieAndSweepsThePartial) {
    // Both variables are unset in the parent, which skips the branch below and runs the loop. A
    // child started with them takes the branch and never reaches the loop, so it starts no
    // children of its own.
    const QString childStep = qEnvironmentVariable("ZR_GIF_KILL_STEP");
    const QString childFolder = qEnvironmentVariable("ZR_GIF_KILL_FOLDER");
    const auto rowsIn = [](const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("rows")));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    const auto journalOf = [](const QString& folder) {
        return QDir(folder).filePath(QStringLiteral("owed.json"));
    };
    const auto outOf = [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("Out")); };
    if (!childStep.isEmpty()) {
        // SIGKILL cannot be caught, so no destructor runs and no buffer is written out: the next
        // start sees only what had reached the disk by this step.
        const auto step = [&](const char* name) {
            if (childStep == QLatin1String(name))
                std::raise(SIGKILL);
        };
        CaptureRowJournal journal(journalOf(childFolder));
        // The row is written and closed before its debt is settled. A kill in between leaves it
        // both listed and owed, which the next start can recognise; the other order could lose the
        // row altogether.
        const auto addRow = [&](const QUrl& file) {
            QFile rows(QDir(childFolder).filePath(QStringLiteral("rows")));
            rows.open(QIODevice::Append);
            rows.write(file.toLocalFile().toUtf8() + '\n');
            rows.close();
            journal.settle(file.toLocalFile());
            journal.flush();
        };
        RecordingResultController::Services s;
        s.convertGIF = [&](QString movie, std::function<void(double)> progress,
                           std::shared_ptr<GIFConverter::Cancellation> c)
            -> QCoro::Task<std::expected<QString, GIFConversionError>> {
            step("started");
            auto converting = GIFConverter::convert(
                movie, GIFConverter::Options::defaults(),
                [&, progress](double fraction) {
                    // Progress need not land on 0.3 exactly, so the first report at or past it
                    // counts. The kill then falls in the middle of the conversion.
                    if (fraction >= 0.3)
                        step("writing");
                    progress(fraction);
                },
                c);
            auto result = co_await converting;
            // The converter has returned its result, but the controller has not seen it yet, so no
            // row is owed for the GIF at this step.
            step("placed");
            co_return result;
        };
        s.runPostCaptureActions = [&](QUrl file) -> QCoro::Task<void> {
            // At this point the GIF's row has not been written, so after a kill here only the
            // journal can bring it back.
            step("owed");
            addRow(file);
            step("listed");
            co_return;
        };
        s.oweRow = [&](const QUrl& file) {
            journal.owe({{file.toLocalFile(), CaptureType::recording, QDateTime::currentDateTimeUtc()}});
        };
        s.forgetRow = [&](const QUrl& file) { journal.settle(file.toLocalFile()); };
        s.deleteMetadata = [&](const QUrl&) {
            // Writes out what the journal still holds, such as a row settled by forgetRow, before
            // the kill; otherwise the next start would read an older state.
            journal.flush();
            step("movie gone");
        };
        s.makeModel = [](const QUrl& url, RecordingOutputMode m) {
            return std::make_unique<RecordingResultModel>(url, m, std::make_unique<ScriptedPlayer>(5));
        };
        RecordingResultController controller(
            QUrl::fromLocalFile(QDir(outOf(childFolder)).filePath(QStringLiteral("Recording.mp4"))),
            RecordingOutputMode::gif, QRectF(100, 100, 640, 360), std::move(s), [] {});
        controller.show();
        ASSERT_TRUE(waitUntil([&] { return controller.model().phase() == Phase::ready; }, 120000));
        // The movie of a finished GIF is deleted on close, so without this call the last step,
        // "movie gone", would not be reached.
        controller.close();
        // Reached only if no step matched or the matching one was never called. The child then
        // exits normally, which the parent reports as a failure together with this output.
        FAIL() << "the road went past its step " << childStep.toStdString();
    }

    // The steps stand in the order the child passes them, and each gets a new folder, so nothing
    // carries over from one kill to the next.
    for (const char* step : {"started", "writing", "placed", "owed", "listed", "movie gone"}) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const QString out = outOf(dir.path());
        const QString movie = QDir(out).filePath(QStringLiteral("Recording.mp4"));
        const QString gif = QDir(out).filePath(QStringLiteral("Recording.gif"));
        ASSERT_TRUE(QDir().mkpath(out));
        // The real converter runs in the child, so it needs a real movie, here four seconds long.
        ASSERT_TRUE(makeTestMovie(movie, QStringLiteral("640x360"), 4));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZR_GIF_KILL_STEP"), QString::fromLatin1(step));
        environment.insert(QStringLiteral("ZR_GIF_KILL_FOLDER"), dir.path());
        child.setProcessEnvironment(environment);
        // The child is this same test program, filtered to this test so that the others do not run
        // again.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=GIFRecordingKill.*")});
        // Longer than the 120 s the child itself waits, so a stuck conversion fails in the child
        // first and its message can be shown.
        ASSERT_TRUE(child.waitForFinished(180000));
        // Death by a signal counts as a crash exit. A child whose test failed still exits
        // normally, so the two cannot be confused.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "the child was not killed at its step\n"
            << child.readAllStandardOutput().toStdString() << child.readAllStandardError().toStdString();

        // The next start: the rows owed, then the sweep.
        const QDateTime started = QDateTime::currentDateTime();
        QStringList listed = rowsIn(dir.path());
        CaptureRowJournal atStart(journalOf(dir.path()));
        // Starts from the rows already written and adds those still owed. The last callback
        // answers whether a path is listed already, which covers a kill between writing a row and
        // settling it.
        PostCaptureActionHandler::addJournalledRows(
            atStart,
            [&](const QUrl& url, CaptureHistoryType, std::optional<double>, std::optional<int>,
                std::optional<int>, std::optional<QDateTime>) {
                listed << url.toLocalFile();
                return true;
            },
            [&](const QString& path) -> std::optional<bool> { return listed.contains(path); }, {out});
        // The start time was taken after the child had died, so a partial it left is older than
        // that and counts as stale.
        GIFConverter::sweepStalePartials(out, started);

        EXPECT_TRUE(QDir(out).entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden).isEmpty())
            << QDir(out).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        // The movie, while it is there, is listed; a GIF whose row was owed is listed too.
        EXPECT_EQ(listed.contains(movie), QFileInfo::exists(movie)) << listed.join(u' ').toStdString();
        // From "owed" on the GIF must stand and be listed. At "placed" it may exist without a row,
        // and the movie is listed in its stead.
        if (QByteArrayView(step) == "owed" || QByteArrayView(step) == "listed" ||
            QByteArrayView(step) == "movie gone") {
            EXPECT_TRUE(QFileInfo::exists(gif));
            EXPECT_TRUE(listed.contains(gif)) << listed.join(u' ').toStdString();
        }
    }
}

} // namespace
