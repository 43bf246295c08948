/*
 * Feeds a RecordingSession hand-timed frames and sound and checks what reaches a fake writer, what
 * is counted and what is logged. A sample must pass the capture gate; the first complete frame
 * then starts the writer's session, and sound is written only from that frame on. Written times
 * are capture times less the accumulated pause, in microseconds. Counters last for one recording:
 * reset() clears them and lets go of the writer.
 */
#include "Services/Capture/Recording/RecordingSession.h"
#include "FakeMovieWriter.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace {

using Status = RecordingVideoSample::Status;

// The default size is the one Fixture announces, so only a test that passes another size sets off
// the mismatch log.
RecordingVideoSample frame(int64_t t, Status status = Status::complete, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return {status, image, t};
}

// 960 interleaved values are 480 stereo frames, 10 ms at 48000; the durationMs check in the format
// test rests on this.
RecordingAudioSample chunk(int64_t t, double rate = 48000) {
    RecordingAudioSample s;
    s.timeMicros = t;
    s.samples.assign(960, 0.1f);
    s.sampleRate = rate;
    return s;
}

struct Fixture {
    // Declared first, so it is there before the session is built and is destroyed after it.
    RecordingLogger logger;
    RecordingSession session;
    std::shared_ptr<FakeMovieWriter> writer = std::make_shared<FakeMovieWriter>();
    Fixture() {
        (void)writer->startWriting();
        session.setAssetWriter(writer);
        session.configureExpectedVideoDimensions(64, 48);
        // Track 0 is system audio and track 1 the microphone; the tests tell the two apart by
        // these numbers.
        session.setAudioInput(0);
        session.setMicrophoneInput(1);
    }
    size_t count(const char* message) const { return logger.entries(QString::fromLatin1(message)).size(); }
};

TEST(RecordingSession, GateFirstFrameAndPauseRetiming) {
    Fixture f;
    int firstFrames = 0;
    f.session.setOnFirstVideoFrame([&] { ++firstFrames; });

    f.session.appendVideoSample(frame(1'000'000)); // gate closed: neither written nor counted
    f.session.setIsCapturing(true);
    f.session.appendAudioSample(chunk(1'010'000)); // sound before any frame is dropped
    f.session.appendVideoSample(frame(1'020'000, Status::idle));
    f.session.appendVideoSample(frame(1'030'000, Status::blank));
    // A sample without a status is treated like an idle one: it neither starts the session nor
    // counts.
    RecordingVideoSample noStatus = frame(1'035'000);
    noStatus.status.reset();
    f.session.appendVideoSample(noStatus);
    EXPECT_TRUE(f.writer->sessionStarts.empty());
    EXPECT_EQ(f.session.videoWriteStats().videoFramesReceived, 0);

    f.session.appendVideoSample(frame(1'040'000));
    ASSERT_EQ(f.writer->sessionStarts, std::vector<int64_t>{1'040'000});
    EXPECT_EQ(firstFrames, 1);
    f.session.appendAudioSample(chunk(1'030'000));      // earlier than the first frame
    f.session.appendMicrophoneSample(chunk(1'050'000)); // kept
    f.session.appendVideoSample(frame(1'073'000));

    // A pause of 2 s: what was captured at T is written at T - 2 s.
    f.session.setIsCapturing(false);
    f.session.appendVideoSample(frame(2'000'000));
    // The offset is set while the gate is still closed; a frame let in before it would be written
    // 2 s too late.
    f.session.setAccumulatedPauseOffset(2'000'000);
    f.session.setIsCapturing(true);
    f.session.appendVideoSample(frame(3'106'000));
    f.session.appendAudioSample(chunk(3'110'000));

    EXPECT_EQ(f.writer->videoTimes, (std::vector<int64_t>{1'040'000, 1'073'000, 1'106'000}));
    // Of four chunks sent two are left: the first came before the session began, the second is
    // timed earlier than its start.
    ASSERT_EQ(f.writer->audio.size(), 2u);
    EXPECT_EQ(f.writer->audio[0].track, 1);
    EXPECT_EQ(f.writer->audio[0].time, 1'050'000);
    EXPECT_EQ(f.writer->audio[1].track, 0);
    EXPECT_EQ(f.writer->audio[1].time, 1'110'000);
    EXPECT_EQ(firstFrames, 1);
    const auto stats = f.session.videoWriteStats();
    // Received counts the frames that passed the gate with a complete status: 1'040'000, 1'073'000
    // and 3'106'000. The one sent during the pause is left out here too.
    EXPECT_EQ(stats.videoFramesReceived, 3);
    EXPECT_EQ(stats.videoFramesAppended, 3);
    EXPECT_EQ(stats.microphoneSamplesReceived, 1);
    EXPECT_EQ(stats.microphoneSamplesAppended, 1);
    EXPECT_EQ(f.count("Recording writer session started"), 1u);
}

TEST(RecordingSession, AStopWritesWhatWasTimedBeforeItAndDropsWhatCameAfter) {
    Fixture f;
    f.session.setIsCapturing(true);
    f.session.appendVideoSample(frame(1'000'000));
    // The cut goes by a sample's own time, not by when it arrives, so frames still on their way at
    // the stop are not lost.
    f.session.closeAt(1'050'000);
    f.session.appendVideoSample(frame(1'033'000)); // grabbed before the stop, handed on after it
    f.session.appendAudioSample(chunk(1'040'000));
    f.session.appendVideoSample(frame(1'066'000)); // after it: dropped, not counted
    f.session.appendAudioSample(chunk(1'060'000));
    EXPECT_EQ(f.writer->videoTimes, (std::vector<int64_t>{1'000'000, 1'033'000}));
    ASSERT_EQ(f.writer->audio.size(), 1u);
    EXPECT_EQ(f.writer->audio[0].time, 1'040'000);
    EXPECT_EQ(f.session.videoWriteStats().videoFramesReceived, 2);
}

TEST(RecordingSession, BackPressureDropsAndCountsWithoutWaiting) {
    Fixture f;
    f.session.setIsCapturing(true);
    f.session.appendVideoSample(frame(0));
    f.writer->videoReady = false;
    f.writer->audioReady = false;
    // The writer does not become ready again in this test, so a session that waited for it would
    // hang here; the frame is dropped and the call returns.
    f.session.appendVideoSample(frame(33'000));
    f.session.appendVideoSample(frame(66'000));
    f.session.appendMicrophoneSample(chunk(40'000));
    const auto stats = f.session.videoWriteStats();
    EXPECT_EQ(stats.videoFramesReceived, 3);
    EXPECT_EQ(stats.videoFramesAppended, 1);
    EXPECT_EQ(stats.videoFramesDroppedBackpressure, 2);
    EXPECT_EQ(stats.microphoneSamplesReceived, 1);
    EXPECT_EQ(stats.microphoneSamplesAppended, 0);
}

TEST(RecordingSession, EachProblemIsLoggedOncePerRecordingAndTheFailureReportedOnce) {
    Fixture f;
    std::vector<std::optional<MediaError>> failures;
    f.session.setOnWriterFailure([&](std::optional<MediaError> e) { failures.push_back(e); });
    f.session.setIsCapturing(true);
    f.session.appendVideoSample(frame(0, Status::complete, {80, 48}));
    f.session.appendVideoSample(frame(33'000, Status::complete, {80, 48}));
    EXPECT_EQ(f.count("Recording frame dimension mismatch"), 1u);
    EXPECT_EQ(f.writer->videoTimes.size(), 2u); // still written
    const auto mismatch = f.logger.entries(QStringLiteral("Recording frame dimension mismatch")).front();
    EXPECT_EQ(mismatch.context->value(QStringLiteral("expected")), QStringLiteral("64x48"));
    EXPECT_EQ(mismatch.context->value(QStringLiteral("actual")), QStringLiteral("80x48"));
    f.session.configureExpectedVideoDimensions(64, 48); // re-arms the log
    f.session.appendVideoSample(frame(66'000, Status::complete, {80, 48}));
    EXPECT_EQ(f.count("Recording frame dimension mismatch"), 2u);

    RecordingVideoSample missing = frame(70'000);
    missing.image = {};
    f.session.appendVideoSample(missing);
    f.session.appendVideoSample(missing);
    EXPECT_EQ(f.count("Complete recording frame missing pixel buffer"), 1u);

    // The first failed append fails the writer: the video and the microphone each log once, the
    // report runs once, and the failed writer takes nothing more.
    f.writer->failAppends = true;
    f.session.appendVideoSample(frame(100'000));
    f.session.appendMicrophoneSample(chunk(100'000));
    f.session.appendVideoSample(frame(133'000));
    EXPECT_EQ(f.logger.entriesWithPrefix(QStringLiteral("Failed to append recording video frame")).size(),
              1u);
    EXPECT_EQ(failures.size(), 1u);
    ASSERT_TRUE(failures.front());
    EXPECT_EQ(failures.front()->code, -28);
    // Only the frame at 100'000 counts as failed; the one at 133'000 meets a writer that has
    // already failed and is not tried.
    EXPECT_EQ(f.session.videoWriteStats().videoFramesFailedAppend, 1);

    f.session.reset();
    EXPECT_EQ(f.session.videoWriteStats().videoFramesReceived, 0);
    EXPECT_FALSE(f.session.assetWriter());
    // reset() let go of the old writer, so the next recording needs a fresh one, started and
    // attached before the gate opens.
    auto again = std::make_shared<FakeMovieWriter>();
    (void)again->startWriting();
    f.session.setAssetWriter(again);
    f.session.configureExpectedVideoDimensions(64, 48);
    f.session.setIsCapturing(true);
    f.session.appendVideoSample(missing);
    // The logger was not cleared, so 2 is the earlier entry plus a new one: reset() re-armed this
    // log.
    EXPECT_EQ(f.count("Complete recording frame missing pixel buffer"), 2u);
}

TEST(RecordingSession, SoundFormatIsLoggedOncePerRoleWithTheRateWarning) {
    Fixture f;
    f.session.appendMicrophoneSample(chunk(0, 44100)); // logged before the gate
    f.session.appendMicrophoneSample(chunk(10'000, 44100));
    f.session.appendAudioSample(chunk(0, 48000));
    // Three chunks but two roles, so two entries; the chunk at 48000 brings no rate warning.
    ASSERT_EQ(f.count("Recording audio sample format"), 2u);
    const auto warnings = f.logger.entries(QStringLiteral("Microphone captured at non-target sample rate"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front().context->value(QStringLiteral("observedSampleRate")), QStringLiteral("44100"));
    const auto format = f.logger.entries(QStringLiteral("Recording audio sample format")).back();
    EXPECT_EQ(format.context->value(QStringLiteral("role")), QStringLiteral("systemAudio"));
    EXPECT_EQ(format.context->value(QStringLiteral("durationMs")), QStringLiteral("10.00"));
    EXPECT_EQ(format.context->value(QStringLiteral("formatID")), QStringLiteral("lpcm"));
    EXPECT_EQ(format.context->value(QStringLiteral("formatFlags")), QStringLiteral("0x9"));

    // The four bytes are read from the highest down as characters: 61 61 63 20 is a, a, c, space.
    // A value whose bytes do not print, such as 1, comes out as a decimal number.
    EXPECT_EQ(RecordingSession::fourCC(0x61616320), QStringLiteral("aac "));
    EXPECT_EQ(RecordingSession::fourCC(1), QStringLiteral("1"));
}

TEST(RecordingSession, FinishingNeedsAWritingWriter) {
    {
        RecordingLogger logger;
        RecordingSession empty;
        empty.finishWriting(std::nullopt);
        EXPECT_TRUE(logger.contains(QStringLiteral("Recording finish requested without asset writer")));
    }
    Fixture f;
    f.session.finishInputs();
    EXPECT_TRUE(f.writer->inputsFinished);
    f.session.finishWriting(5'000'000);
    EXPECT_EQ(f.writer->finishedAt, 5'000'000);
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Recording writer finished")));

    Fixture failed;
    // A writer that has failed is no longer writing, so finishing logs the problem and puts the
    // writer's status in the context.
    failed.writer->fail();
    failed.session.finishWriting(std::nullopt);
    const auto issues = failed.logger.entriesWithPrefix(
        QStringLiteral("Recording writer not in writing state during finish"));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues.front().context->value(QStringLiteral("writerStatus")), QStringLiteral("failed"));
}

} // namespace
