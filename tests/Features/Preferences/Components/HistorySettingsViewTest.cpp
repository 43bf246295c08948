/*
 * Exercises the history settings pane: sliders, pickers and style tiles over a stored
 * configuration, the clearing of the history, and the measured size of the capture folder. The
 * fixture replaces the file system services with lambdas that log their calls into lists, and a
 * test compares those lists with what it expects. Most of these lambdas answer at once, but the
 * measurement is a coroutine that can be held open through PendingSize. That lets a test decide
 * whether a result arrives before or after the pane is destroyed.
 */
#include "Features/Preferences/Components/HistorySettingsView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistorySettings.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

using Pane = HistorySettingsView;
// The keys come from the settings definitions, so the tests and the pane use the same names in the
// store.
const QString retention = HistorySettings::retentionDays.name();
const QString maxCount = HistorySettings::maxCount.name();

// Stands for the folder measurement: it finishes when the test says so.
class PendingSize : public QObject {
    Q_OBJECT
public:
    // Reaches only a measurement that is already waiting; a signal emitted before the wait begins
    // is lost, so the pane has to start measuring first.
    void finish(qint64 bytes) { Q_EMIT finished(bytes); }
Q_SIGNALS:
    void finished(qint64 bytes);
};

// Each list below is the log of one callback. The switches confirm, refused, records and pending
// set how the callbacks answer, and they are read at call time, so a test may change them after
// building the pane.
class HistoryPaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    PendingSize* pending = nullptr; // set: measurements wait for it
    qint64 folderBytes = 0;
    int measured = 0;
    bool confirm = true;
    QStringList trashed, refused, sessions, revealed, toasts;
    QList<QUuid> removed;
    QList<CaptureHistoryRecord> records;

    Pane::Dependencies deps() {
        Pane::Dependencies d;
        d.defaults = &defaults;
        // The lambda reads no capture after the wait. Captures live in the closure rather than in
        // the coroutine frame, and the closure may be gone by the time a late result resumes it.
        d.measureCaptureStorage = [this]() -> QCoro::Task<qint64> {
            // QCoro tasks start running when called, so the count rises before any wait and can be
            // checked straight after a click.
            ++measured;
            if (pending) {
                auto finished = qCoro(pending, &PendingSize::finished);
                co_return co_await finished;
            }
            co_return folderBytes;
        };
        d.ensureCapturesFolder = [this]() -> std::optional<QString> { return home.filePath("Captures"); };
        d.revealFolder = [this](const QString& f) { revealed << f; };
        d.confirmClear = [this](QWidget*, std::function<void(bool)> answered) { answered(confirm); };
        d.records = [this] { return records; };
        d.moveToTrash = [this](const QString& path) -> std::expected<void, QString> {
            // A refused path yields an error text and stays out of trashed, which models a file
            // that remains where it was.
            if (refused.contains(path))
                return std::unexpected(QStringLiteral("read-only trash"));
            trashed << path;
            return {};
        };
        d.removeRecords = [this](const QList<QUuid>& ids) { removed << ids; };
        d.deleteSession = [this](const QString& path) { sessions << path; };
        d.toast = [this](const QString& message, bool success) {
            // The success flag becomes a prefix, so one list records the text, the kind and the
            // order of the toasts.
            toasts << (success ? "ok: " : "failed: ") + message;
        };
        return d;
    }
    // With exists set to false the record points to a path with no file behind it, as when a
    // capture was deleted by other means. Otherwise an empty file is created there.
    CaptureHistoryRecord record(const QString& name, bool exists,
                                CaptureHistoryType type = CaptureHistoryType::screenshot) {
        CaptureHistoryRecord r;
        r.id = QUuid::createUuid();
        r.fileName = name;
        r.filePath = home.filePath(name);
        r.captureType = type;
        if (exists) {
            QFile file(r.filePath);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return r;
    }
    static QString shown(Pane& pane, const QString& key) { return pane.valueLabel(key)->text(); }
    static QString description(Pane& pane, const QString& key) {
        return pane.row(key)->descriptionLabel()->text();
    }
};

TEST_F(HistoryPaneTest, FreshInstallationShowsTheDefaultsAndStoresNothing) {
    Pane pane(deps());
    EXPECT_EQ(shown(pane, HistorySettings::floatingScale.name()), "100%");
    EXPECT_EQ(shown(pane, HistorySettings::floatingMaxDisplayedItems.name()), "10");
    EXPECT_EQ(shown(pane, retention), "30");
    EXPECT_EQ(description(pane, retention), "Delete captures older than 30 days");
    EXPECT_EQ(shown(pane, maxCount), "500");
    // control() is cast without a runtime check, so these rows must really hold a QComboBox; if
    // the kind of control changes, the casts must change with it.
    EXPECT_EQ(
        static_cast<QComboBox*>(pane.row(HistorySettings::floatingPosition.name())->control())->currentText(),
        "Top Center");
    EXPECT_EQ(static_cast<QComboBox*>(pane.row(HistorySettings::floatingDefaultFilter.name())->control())
                  ->currentText(),
              "All");
    EXPECT_TRUE(pane.styleTile("hud")->isSelected());
    EXPECT_FALSE(pane.styleTile("solid")->isSelected());
    EXPECT_EQ(pane.captureStorageRow()->descriptionLabel()->text(), "Calculating…");
    // Showing defaults must not write them: an empty store after construction means that filling
    // in the controls saved nothing.
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
}

// The labels show what is stored; the sliders store only step values inside their ranges.
TEST_F(HistoryPaneTest, SteppedSlidersAndTheirLabels) {
    defaults.set(retention, qint64(365));
    defaults.set(HistorySettings::floatingScale.name(), 1.15); // typed into the file: × 100 is 114.99…
    Pane pane(deps());
    EXPECT_EQ(shown(pane, retention), "365");
    EXPECT_EQ(description(pane, retention), "Delete captures older than 365 days");
    EXPECT_EQ(defaults.integer(retention), 365) << "shown as stored, not rewritten";
    EXPECT_EQ(shown(pane, HistorySettings::floatingScale.name()), "115%");

    // Zero days means no limit, shown as ∞ in the label and spelled out in the description.
    pane.slider(retention)->setValue(0);
    EXPECT_EQ(defaults.integer(retention), 0);
    EXPECT_EQ(shown(pane, retention), "∞");
    EXPECT_EQ(description(pane, retention), "Keep captures forever");

    pane.slider(maxCount)->setValue(pane.slider(maxCount)->minimum());
    EXPECT_EQ(shown(pane, maxCount), "∞");
    // The slider position counts steps, not captures: position 3 × 50 stores 150.
    pane.slider(maxCount)->setValue(3);
    EXPECT_EQ(defaults.integer(maxCount), 150) << "multiples of 50";

    // The store already holds 1.15, so the slider moves away first; otherwise the check could pass
    // without any write. Position 1149 must then end as the step value 1.15 and not as 1.149.
    pane.slider(HistorySettings::floatingScale.name())->setValue(1000);
    pane.slider(HistorySettings::floatingScale.name())->setValue(1149);
    EXPECT_DOUBLE_EQ(*defaults.optionalDouble(HistorySettings::floatingScale.name()), 1.15);
    EXPECT_EQ(shown(pane, HistorySettings::floatingScale.name()), "115%");
    pane.slider(HistorySettings::floatingScale.name())
        ->setValue(pane.slider(HistorySettings::floatingScale.name())->minimum());
    EXPECT_EQ(shown(pane, HistorySettings::floatingScale.name()), "80%");

    // A change from elsewhere (a configuration import) shows at once.
    defaults.set(HistorySettings::floatingMaxDisplayedItems.name(), qint64(7));
    EXPECT_EQ(shown(pane, HistorySettings::floatingMaxDisplayedItems.name()), "7");
}

TEST_F(HistoryPaneTest, PickersStoreRawValuesAndAllRemovesTheFilter) {
    defaults.set(HistorySettings::floatingPosition.name(), "center");
    Pane pane(deps());
    auto* position = static_cast<QComboBox*>(pane.row(HistorySettings::floatingPosition.name())->control());
    EXPECT_EQ(position->count(), 2);
    // Index -1 is Qt's "no selection". The pane leaves the box blank instead of picking an option,
    // and the stored value survives, as the next check shows.
    EXPECT_EQ(position->currentIndex(), -1) << "a stored centre matches neither option";
    EXPECT_EQ(defaults.string(HistorySettings::floatingPosition.name()), "center");

    auto* filter =
        static_cast<QComboBox*>(pane.row(HistorySettings::floatingDefaultFilter.name())->control());
    filter->setCurrentIndex(2);
    // Changing the index from code does not emit activated, which Qt keeps for the user's own
    // choice, so the tests emit it by hand.
    Q_EMIT filter->activated(2);
    EXPECT_EQ(defaults.string(HistorySettings::floatingDefaultFilter.name()), "video");
    filter->setCurrentIndex(0);
    Q_EMIT filter->activated(0);
    // Choosing "All" removes the key instead of storing a value for it, so the optional is empty.
    EXPECT_FALSE(defaults.optionalString(HistorySettings::floatingDefaultFilter.name()));

    pane.styleTile("solid")->click();
    EXPECT_EQ(defaults.string(HistorySettings::backgroundStyle.name()), "solid");
    EXPECT_TRUE(pane.styleTile("solid")->isSelected());
    EXPECT_FALSE(pane.styleTile("hud")->isSelected());
    // The change comes through the store while "solid" is selected, so the tile also has to move
    // back on its own.
    defaults.set(HistorySettings::backgroundStyle.name(), "glass"); // unknown: reads as the HUD
    EXPECT_TRUE(pane.styleTile("hud")->isSelected());
}

// A file the trash refuses keeps its row; the toasts count what really went.
TEST_F(HistoryPaneTest, ClearHistoryTrashesFirstAndKeepsWhatCouldNotMove) {
    const CaptureHistoryRecord moved = record("a.png", true);
    const CaptureHistoryRecord stuck = record("b.png", true);
    const CaptureHistoryRecord gone = record("c.mp4", false, CaptureHistoryType::video);
    refused << stuck.filePath;
    // The list mixes four cases: a file that moves, one the trash refuses, a record without a
    // file, and a repeat of the first record that must not be handled twice.
    records = {moved, stuck, gone, moved};
    Pane pane(deps());

    confirm = false;
    pane.clearButton()->click();
    // The user declined, so neither files nor records may have been touched.
    EXPECT_TRUE(trashed.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    confirm = true;
    const int before = measured;
    pane.clearButton()->click();
    EXPECT_EQ(trashed, QStringList{moved.filePath});
    // The record without a file is removed although nothing was trashed for it, while the refused
    // one keeps its record. The repeated record appears once.
    EXPECT_EQ(removed, (QList<QUuid>{moved.id, gone.id}));
    EXPECT_EQ(sessions, QStringList{moved.filePath});
    EXPECT_EQ(measured, before + 1) << "the size is measured again";
    // The toasts do not have to be there when click() returns, and the second may come later than
    // the first, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, 4000)) << toasts.join(" | ").toStdString();
    // The count is of records removed, a.png and c.mp4, and not of files trashed, which would be
    // 1.
    EXPECT_EQ(toasts[0], "ok: Deleted 2 capture item(s)");
    EXPECT_EQ(toasts[1], "failed: read-only trash — b.png");

    // An empty history: nothing deleted, no toast.
    records.clear();
    toasts.clear();
    pane.clearButton()->click();
    // Lets queued work run first, so that a toast that was merely late would still be caught by
    // the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HistoryPaneTest, StorageSizeArrivesLateAndNeverIntoAClosedPane) {
    // Declared outside the inner block so that it outlives the pane and can still emit after the
    // pane is destroyed.
    PendingSize size;
    pending = &size;
    {
        Pane pane(deps());
        const auto text = [&] { return pane.captureStorageRow()->descriptionLabel()->text(); };
        pane.updateCaptureStorageSize();
        // A measured size of zero is shown as a word, not as a number of bytes.
        size.finish(0);
        EXPECT_TRUE(waitUntil([&] { return text() == "Empty"; })) << text().toStdString();
        pane.updateCaptureStorageSize();
        // Units are decimal: 2,500,000 / 1,000,000 gives 2.5 MB, where units of 1,048,576 bytes
        // would give about 2.4.
        size.finish(2'500'000);
        EXPECT_TRUE(waitUntil([&] { return text() == "2.5 MB"; })) << text().toStdString();
        // This measurement is left waiting on purpose when the block ends and the pane goes away.
        pane.updateCaptureStorageSize();
    }
    size.finish(10); // the pane is gone: nothing to write into
    QCoreApplication::processEvents();

    pending = nullptr;
    Pane pane(deps());
    pane.revealCaptureStorage();
    EXPECT_EQ(revealed, QStringList{home.filePath("Captures")});
}

} // namespace

#include "HistorySettingsViewTest.moc"
