#include "Services/Activation/UnsavedEditors.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Kind = UnsavedEditors::Kind;
using Editor = UnsavedEditor;

// An editor's controller and window, its close road given by the test.
struct FakeEditor {
    std::unique_ptr<QObject> controller = std::make_unique<QObject>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::function<void()> road;
    Editor* entry = nullptr;

    FakeEditor(UnsavedEditors& registry, Kind kind, bool unsaved = false) {
        window->resize(200, 120);
        window->show();
        entry = registry.add(
            controller.get(), kind, window.get(), [this] { road(); }, unsaved);
    }
};

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Who must be asked, and in what order: the annotation editors first, each kind as it opened;
// unsaved edits, or a video save that runs (an annotation upload closes its window itself). Each
// change is told, and a closed or destroyed editor is gone from the list.
TEST(UnsavedEditors, KnowsWhichEditorsAreUnsavedAsTheyTell) {
    UnsavedEditors registry;
    QSignalSpy changed(&registry, &UnsavedEditors::changed);
    FakeEditor video(registry, Kind::video);
    FakeEditor first(registry, Kind::annotation, true);
    FakeEditor second(registry, Kind::annotation);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(registry.editors(), (QList<Editor*>{first.entry, second.entry, video.entry}));
    EXPECT_EQ(registry.toAsk(), QList<Editor*>{first.entry});
    EXPECT_TRUE(registry.hasUnsaved());

    video.entry->setBusy(true);
    second.entry->setBusy(true);
    EXPECT_EQ(registry.toAsk(), (QList<Editor*>{first.entry, video.entry}));
    EXPECT_FALSE(registry.toAsk().contains(second.entry)) << "an upload alone is asked";
    second.entry->setUnsaved(true);
    first.entry->setUnsaved(false);
    EXPECT_EQ(registry.toAsk(), (QList<Editor*>{second.entry, video.entry}));
    EXPECT_EQ(changed.count(), 7);
    second.entry->setUnsaved(true); // no change, nothing told
    EXPECT_EQ(changed.count(), 7);

    QSignalSpy closed(second.entry, &Editor::closed);
    second.entry->setClosed();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(registry.hasUnsaved());
    EXPECT_EQ(registry.editors(), (QList<Editor*>{first.entry, video.entry}));
    video.controller.reset();
    EXPECT_EQ(registry.editors(), QList<Editor*>{first.entry});
    EXPECT_TRUE(registry.toAsk().isEmpty());
}

// A close asked of an editor ends in one word from it: `closed` when the window went, `answered`
// when it stays. Every step of its road still to come keeps the road (a sheet's answer, a save
// panel's result, a task's end); the last one gone, and no other taken in that turn, it is
// answered, once. The window's close wins over any step still kept.
TEST(UnsavedEditors, AnEditorTellsWhenItsCloseIsAnswered) {
    using Road = UnsavedEditor::CloseRoad;
    // A sheet of the road, its answer waiting for the test, and a task of it running.
    struct Steps {
        Editor* entry = nullptr;
        std::function<void()> sheet;
        Road task;
        // Opens a sheet whose answer is `then`.
        void ask(std::function<void()> then = [] {}) { sheet = entry->closeRoad().keeping(std::move(then)); }
        // The person answers the open sheet: its answer runs, then the sheet goes.
        void answer() {
            const std::function<void()> answered = sheet;
            sheet = {};
            answered();
        }
    };
    struct Case {
        const char* name;
        std::function<void(Steps&)> road; // what the editor does when asked to close
        // What the test does in turn once the road has started; no answer is told before each.
        std::vector<std::function<void(Steps&)>> then;
        int answered;
        int closed;
        // A sheet of the window's own is up and a save of its runs when the close is asked.
        bool busyBefore = false;
    };
    const auto answer = [](Steps& s) { s.answer(); };
    const auto endTask = [](Steps& s) { s.task = {}; };
    const Case cases[] = {
        {"nothing asked, nothing closed", [](Steps&) {}, {}, 1, 0},
        {"closes at once", [](Steps& s) { s.entry->setClosed(); }, {}, 0, 1},
        {"a question, Cancel", [](Steps& s) { s.ask(); }, {answer}, 1, 0},
        {"a question, Save, a save panel, cancelled",
         [](Steps& s) { s.ask([&s] { s.ask(); }); },
         {answer, answer},
         1,
         0},
        {"a question, Save, a save that fails and says so once it has ended",
         [](Steps& s) { s.ask([&s] { s.task = s.entry->closeRoad(); }); },
         {answer,
          // The task's end lets its copy go, then shows its sheet in the same turn.
          [](Steps& s) {
              s.task = {};
              s.ask();
          },
          answer},
         1,
         0},
        {"a question, Don't Save", [](Steps& s) { s.ask([&s] { s.entry->setClosed(); }); }, {answer}, 0, 1},
        {"a save that closes the window once it ends",
         [](Steps& s) { s.task = s.entry->closeRoad(); },
         {[](Steps& s) { s.entry->setClosed(); }, endTask},
         0,
         1},
        {"a step that has run, held on to by its sheet",
         [](Steps& s) { s.ask(); },
         {[](Steps& s) { s.sheet(); }},
         1,
         0},
        {"a close asked while a sheet of the window's own is up, then a save of its runs",
         [](Steps&) {},
         {answer, endTask},
         1,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnsavedEditors registry;
        FakeEditor editor(registry, Kind::video, true);
        Steps steps;
        steps.entry = editor.entry;
        editor.road = [&] { c.road(steps); };
        if (c.busyBefore) {
            steps.ask();
            steps.task = editor.entry->closeRoad();
        }
        QSignalSpy answered(editor.entry, &Editor::answered);
        QSignalSpy closed(editor.entry, &Editor::closed);
        editor.entry->requestClose();
        EXPECT_EQ(answered.count(), 0) << "answered in the turn that asked";
        for (std::size_t i = 0; i < c.then.size(); ++i) {
            settle();
            EXPECT_EQ(answered.count(), 0) << "answered before step " << i;
            c.then[i](steps);
        }
        settle();
        EXPECT_EQ(answered.count(), c.answered);
        EXPECT_EQ(closed.count(), c.closed);
        // Once: a later road of the window's own is no answer.
        steps.ask();
        steps.answer();
        settle();
        EXPECT_EQ(answered.count(), c.answered);
    }
}

} // namespace
