// The editor's save commands over a state: rendering, the target's format, the sounds, the save
// panel and the JPEG warning, with the dialogs and the sound device answered by fakes.
#include "AnnotateStateFixture.h"

#include "Features/Annotate/State/AnnotateSaving.h"
#include "Shared/Services/SoundManager.h"
#include "support/FakeSaveDialogs.h"
#include "support/RecordingSoundPlayer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

class AnnotateSavingTest : public AnnotateStateTest {
protected:
    void SetUp() override { defaults.set(SoundManager::playSounds.name(), true); }

    std::unique_ptr<AnnotateState> stateFor(const QString& sourceName) {
        return std::make_unique<AnnotateState>(solidImage(64, 40),
                                               QUrl::fromLocalFile(home.filePath(sourceName)), std::nullopt,
                                               std::nullopt, std::nullopt, false, defaults);
    }
    void applyCutout(AnnotateState& state) {
        QImage cutout(64, 40, QImage::Format_ARGB32);
        cutout.fill(Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        cutout.save(&buffer, "png");
        state.restoreBackgroundCutout(true, png, false, std::nullopt);
        ASSERT_TRUE(state.imageTasks().isCutoutApplied());
    }

    RecordingSoundPlayer player;
    SoundManager sounds{defaults, player};
    FakeSaveDialogs dialogs;
};

} // namespace

TEST_F(AnnotateSavingTest, SaveRendersWritesByTheTypedExtensionAndSoundsTheOutcome) {
    auto state = stateFor("shot.png");
    add(*state, rectangleAt({4, 4, 20, 10}));

    const QString target = home.filePath("Shot.PNG");
    ASSERT_TRUE(AnnotateExporter::save(*state, QUrl::fromLocalFile(target), sounds));
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().dotsPerMeterX(), 2835);
    const auto started = logger.entries("Save started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(*started[0].context,
              (LogContext{{"file", "Shot.PNG"}, {"format", "PNG"}, {"annotations", "1"}}));
    EXPECT_EQ(player.played, QStringList{"message"}); // "Pop"

    // A failed write: "Basso", logged with the error, and the folder in the way is left as it was.
    player.played.clear();
    const QString blocked = home.filePath("blocked.jpg");
    QDir().mkpath(blocked);
    EXPECT_FALSE(AnnotateExporter::save(*state, QUrl::fromLocalFile(blocked), sounds));
    EXPECT_EQ(player.played, QStringList{"dialog-error"}); // "Basso"
    const auto failed = logger.entriesWithPrefix("Save failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, DiagnosticLogLevel::error);
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // Nothing to render: no write, no sound.
    player.played.clear();
    AnnotateState empty(defaults);
    EXPECT_FALSE(AnnotateExporter::save(empty, QUrl::fromLocalFile(home.filePath("empty.png")), sounds));
    EXPECT_TRUE(logger.contains("Save failed: render returned nil"));
    EXPECT_TRUE(player.played.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("empty.png")));
}

TEST_F(AnnotateSavingTest, SaveOverTheSourceNeedsAnImageAndASourceFile) {
    auto state = stateFor("shot.webp");
    const auto image = AnnotateExporter::renderFinalImage(*state);
    ASSERT_TRUE(image);
    EXPECT_FALSE(AnnotateExporter::saveToFile(std::nullopt, *state));
    EXPECT_FALSE(AnnotateExporter::saveToFile(image, *makeState()));
    EXPECT_FALSE(logger.contains("Background save")); // refused before anything is logged

    ASSERT_TRUE(AnnotateExporter::saveToFile(image, *state));
    // Qt here has no WebP reader: the container's magic says what was written.
    QFile written(home.filePath("shot.webp"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray head = written.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") << head.toHex().constData();
    EXPECT_TRUE(logger.contains("Background save"));
    EXPECT_TRUE(player.played.isEmpty()); // the in-place saves are silent
}

TEST_F(AnnotateSavingTest, SaveAsAsksWhereWarnsBeforeFlatteningACutoutAndClosesAfterASave) {
    struct Case {
        const char* label;
        bool cutout;
        const char* chosen; // nullptr: the panel is cancelled
        bool acceptsFlattening;
        bool closeWindow;
        int warnings;
        bool written;
        int closes;
    };
    const Case cases[] = {
        {"cancelled panel", false, nullptr, true, true, 0, false, 0},
        {"png keeps the cut-out", true, "out.png", true, true, 0, true, 1},
        {"webp keeps the cut-out", true, "out.webp", true, false, 0, true, 0},
        {"jpeg of a cut-out, cancelled", true, "out.jpg", false, true, 1, false, 0},
        {"jpeg of a cut-out, confirmed", true, "out.jpeg", true, true, 1, true, 1},
        {"jpeg without a cut-out", false, "out.jpg", false, true, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(home.filePath("saved")).removeRecursively();
        QDir().mkpath(home.filePath("saved"));
        auto state = stateFor("shot.png");
        if (c.cutout)
            applyCutout(*state);
        FakeSaveDialogs answers;
        if (c.chosen)
            answers.chosen = QUrl::fromLocalFile(home.filePath(QStringLiteral("saved/") + c.chosen));
        answers.acceptsFlattening = c.acceptsFlattening;

        AnnotateExporter::saveAs(*state, c.closeWindow, answers, sounds);
        ASSERT_EQ(answers.panels.size(), 1u);
        EXPECT_EQ(answers.panels[0].mimeTypes, (QStringList{"image/png", "image/jpeg", "image/webp"}));
        EXPECT_EQ(answers.panels[0].suggestedName, "shot_annotated");
        EXPECT_EQ(answers.warnings, c.warnings);
        EXPECT_EQ(QDir(home.filePath("saved")).isEmpty(), !c.written);
        EXPECT_EQ(answers.closes, c.closes);
    }

    // No image: no panel at all.
    AnnotateState empty(defaults);
    logger.clear();
    AnnotateExporter::saveAs(empty, true, dialogs, sounds);
    EXPECT_TRUE(dialogs.panels.empty());
    ASSERT_EQ(logger.entriesWithPrefix("Save").size(), 1u);
    EXPECT_TRUE(logger.contains("Save As dialog opened"));
}
