/*
 * Plays a movie with two tones through a real PulseAudio sink, records what that sink outputs and
 * measures each tone's level. Each track carries its own frequency, so the mix itself shows which
 * track was heard. Each audio choice is set on the document before the playback that is recorded,
 * so the whole path from export settings to audible sound is covered.
 */
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Player/MovieVideoEditorPlayer.h"
#include "Platform/Media/MovieFixtures.h"
#include "support/PeerSkip.h"
#include "support/TestSink.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <gtest/gtest.h>

// The preview's sound follows the document's audio choices: the custom mode's per-role volumes
// reach each track, and the mute mode silences the mix.
TEST(VideoEditorPreviewSound, TheAudioChoicesAreHeard) {
    // Declared first and so destroyed last: the sink outlives the document and the player that
    // sound through it.
    TestSink sink;
    if (sink.name().isEmpty())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    Opened o;
    // Eight seconds leave room for three takes starting at 0, 2 and 4 s, each about 1.2 s long,
    // without reaching the end.
    const QString movie = MovieFixtures::movie(o.home.filePath(QString()), QStringLiteral("tones.mp4"), 8,
                                               {MovieFixtures::tone(1000, 8), MovieFixtures::tone(440, 8)});
    ASSERT_FALSE(movie.isEmpty());
    MovieVideoEditorPlayer* player = nullptr;
    o.makePlayer = [&](const QUrl& asset) {
        // No second argument, so the player uses its default sound output; the check at the end of
        // the test confirms it didn't fall back to silence.
        auto p = std::make_unique<MovieVideoEditorPlayer>(asset.toLocalFile());
        player = p.get();
        return p;
    };
    const auto doc = o.open(QUrl::fromLocalFile(movie));
    QCoro::waitFor(doc->loadMetadata());
    ASSERT_EQ(doc->audioTrackRoles().size(), 2u);

    // A second of playing from `from`, as heard.
    const auto hear = [&](double from) {
        doc->playback().seek(MediaTime::fromSeconds(from));
        MonitorRecording recording(sink.name());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return the recording. Recording starts before play, so the first sound isn't missed.
        EXPECT_TRUE(recording.start());
        doc->playback().play();
        QElapsedTimer clock;
        clock.start();
        // The loop keeps this thread's events running while the movie plays and collects the
        // recorded data as it goes; a plain sleep would hold up both.
        while (clock.elapsed() < 1200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            recording.collect();
        }
        doc->playback().pause();
        return recording.stop();
    };
    struct Case {
        const char* name;
        AudioExportMode mode;
        float system, microphone;
        bool high, low; // 1000 Hz (system audio), 440 Hz (microphone) heard
    };
    // Mute keeps both volumes at 1, so the silence can come only from the mode. Custom sets only
    // the system volume to 0, so losing the 1000 Hz tone but not the 440 Hz one shows that the
    // volumes apply per track.
    const Case cases[] = {{"keep", AudioExportMode::keep, 1, 1, true, true},
                          {"custom", AudioExportMode::custom, 0, 1, false, true},
                          {"mute", AudioExportMode::mute, 1, 1, false, false}};
    double from = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the current settings, so everything but the three audio fields stays as it
        // was.
        ExportSettings settings = doc->exportSettings();
        settings.audioMode = c.mode;
        settings.systemAudioVolume = c.system;
        settings.microphoneAudioVolume = c.microphone;
        doc->updateExportSettings(settings);
        const auto heard = hear(from);
        from += 2;
        // Both frequencies are measured in the same recording. The limit of 0.02 used below is a
        // third of a full tone's level, which leaves room for start-up silence within the take.
        const double high = toneLevel(heard, 1000);
        const double low = toneLevel(heard, 440);
        // A sine of amplitude 0.125 measures about 0.06.
        EXPECT_EQ(high > 0.02, c.high) << high;
        EXPECT_EQ(low > 0.02, c.low) << low;
    }
    EXPECT_FALSE(o.log.contains(QStringLiteral("Preview plays without sound")));
}
