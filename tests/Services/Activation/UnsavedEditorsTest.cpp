#include "Services/Activation/UnsavedEditors.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// A question as the editors ask it: a sheet on the window, its answer run once it has closed.
QDialog* openSheet(QWidget* window) {
    auto* sheet = new QDialog(window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QDialog* openSheetOf(QWidget* window) {
    for (QDialog* sheet : window->findChildren<QDialog*>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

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
// when it stays. Not while a sheet of its road is open, not between one sheet and the next it
// opens, not while the save it started runs; once, after the turn in which the last one ended.
TEST(UnsavedEditors, AnEditorTellsWhenItsCloseIsAnswered) {
    struct Case {
        const char* name;
        // The road, given the window, the entry and the way to answer the sheet it opened.
        std::function<void(FakeEditor&, std::function<void(std::function<void()>)>&)> road;
        int sheets; // answered in turn by the test
        int answered;
        int closed;
    };
    const Case cases[] = {
        {"nothing asked, nothing closed", [](FakeEditor&, auto&) {}, 0, 1, 0},
        {"closes at once", [](FakeEditor& e, auto&) { e.entry->setClosed(); }, 0, 0, 1},
        {"a question, Cancel",
         [](FakeEditor& e, auto& onAnswer) {
             openSheet(e.window.get());
             onAnswer = [](auto) {};
         },
         1, 1, 0},
        {"a question, Save, a save panel, cancelled",
         [](FakeEditor& e, auto& onAnswer) {
             openSheet(e.window.get());
             onAnswer = [&e, &onAnswer](auto) {
                 openSheet(e.window.get());
                 onAnswer = [](auto) {};
             };
         },
         2, 1, 0},
        {"a question, Save, an export that runs, then a last sheet",
         [](FakeEditor& e, auto& onAnswer) {
             openSheet(e.window.get());
             onAnswer = [&e, &onAnswer](auto) {
                 e.entry->setBusy(true);
                 onAnswer = [](auto) {};
             };
         },
         1, 1, 0},
        {"a question, Don't Save",
         [](FakeEditor& e, auto& onAnswer) {
             openSheet(e.window.get());
             onAnswer = [&e](auto) { e.entry->setClosed(); };
         },
         1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnsavedEditors registry;
        FakeEditor editor(registry, Kind::video, true);
        std::function<void(std::function<void()>)> onAnswer = [](auto) {};
        editor.road = [&] { c.road(editor, onAnswer); };
        QSignalSpy answered(editor.entry, &Editor::answered);
        QSignalSpy closed(editor.entry, &Editor::closed);
        editor.entry->requestClose();
        for (int i = 0; i < c.sheets; ++i) {
            settle();
            EXPECT_EQ(answered.count(), 0) << "answered while sheet " << i << " is open";
            QDialog* sheet = openSheetOf(editor.window.get());
            ASSERT_NE(sheet, nullptr);
            // The answer runs as the sheet closes, as the editors' completions do.
            QObject::connect(sheet, &QDialog::finished, editor.entry, [&onAnswer] {
                const auto answer = onAnswer;
                answer({});
            });
            sheet->reject();
        }
        settle();
        if (editor.entry->isBusy()) {
            EXPECT_EQ(answered.count(), 0) << "answered while its save runs";
            editor.entry->setBusy(false);
            // The save's end may show its sheet in the same turn.
            openSheet(editor.window.get());
            settle();
            EXPECT_EQ(answered.count(), 0) << "answered under the save's last sheet";
            openSheetOf(editor.window.get())->reject();
            settle();
        }
        EXPECT_EQ(answered.count(), c.answered);
        EXPECT_EQ(closed.count(), c.closed);
        // Once: a later sheet of the window's own is no answer.
        openSheet(editor.window.get())->reject();
        settle();
        EXPECT_EQ(answered.count(), c.answered);
    }
}

} // namespace
