/*
 * Checks what each key and right click does to a session, and whether the session consumes it or
 * lets it pass on. Tables give a key event, where it came from and the focus state; a loop makes a
 * new session for each row, sends the key and turns the observed changes into a text compared with
 * the expected effect. Results and defaults are shared by the sessions of one test, so results are
 * cleared for each row and settings are compared with their value just before the key.
 */
#include "InlineAreaSessionFixture.h"

#include "Platform/Keyboard/ModifierDomain.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

namespace {

using Type = KeyEvent::Type;
using Source = InlineAreaKeySource;
constexpr std::uint64_t ctrl = EventFlags::command; // command is Control in our own windows
constexpr std::uint64_t shift = EventFlags::shift;
constexpr std::uint64_t alt = EventFlags::option;
constexpr std::uint64_t fn = EventFlags::function;

// Builds a key-down unless told otherwise. The characters are given as typed, so Shift+C carries
// "C" while its key code stays 8.
KeyEvent key(std::uint32_t code, QString chars = {}, std::uint64_t flags = 0, Type type = Type::keyDown) {
    return KeyEvent{type, code, flags, std::move(chars), false};
}

// Key codes of the letters and arrows the canvas handles itself.
constexpr std::uint32_t keyR = 15, keyA = 0, keyT = 17, keyLeft = 123, keyDown = 125;

} // namespace

// Each row drives the session itself and checks what the key did.
TEST_F(InlineAreaSessionTest, KeyboardWhileAnnotating) {
    // The members with defaults describe the usual case, a key from our own focused window with no
    // text being edited. Every row still spells them out, because consumed and effect come after
    // them in the aggregate.
    struct Case {
        const char* name;
        KeyEvent event;
        Source source = Source::local;
        bool textResponder = false;
        bool keyWindow = true;
        bool consumed;
        const char* effect; // "", "download", "copy", "finish", "cancel", "undo", "move on", "move off"
    };
    // Consumed and effect are independent. Space in a text view ends the move and still passes on,
    // so that the space is typed, while the tool letters and arrows pass with no effect here
    // because the canvas handles them.
    const Case cases[] = {
        {"Ctrl+S saves", key(1, "s", ctrl), Source::local, false, true, true, "download"},
        {"Ctrl+S saves while text is edited", key(1, "s", ctrl), Source::local, true, true, true, "download"},
        {"Ctrl+S saves from the global monitor", key(1, "s", ctrl), Source::global, false, false, true,
         "download"},
        {"Ctrl+Alt+S does not", key(1, "s", ctrl | alt), Source::local, false, true, false, ""},
        {"Ctrl+C copies the image", key(8, "c", ctrl), Source::local, false, true, true, "copy"},
        {"Ctrl+Shift+C does not", key(8, "C", ctrl | shift), Source::local, false, true, false, ""},
        {"Ctrl+C without a key window, global", key(8, "c", ctrl), Source::global, false, false, false, ""},
        {"Ctrl+Z undoes", key(6, "z", ctrl), Source::local, false, true, true, "undo"},
        {"Ctrl+Z goes to the text view", key(6, "z", ctrl), Source::local, true, true, false, ""},
        {"Return finishes", key(36, "\r"), Source::local, false, true, true, "finish"},
        {"keypad Enter finishes", key(76, "\r"), Source::local, false, true, true, "finish"},
        {"Return from the global monitor", key(36, "\r"), Source::global, false, false, true, "finish"},
        {"Return goes to the text view", key(36, "\r"), Source::local, true, true, false, ""},
        {"Escape cancels", key(53), Source::local, false, true, true, "cancel"},
        {"Escape goes to the text view", key(53), Source::local, true, true, false, ""},
        {"Space down moves", key(49, " "), Source::local, false, true, true, "move on"},
        {"Space in a text view releases the move", key(49, " "), Source::local, true, true, false,
         "move off"},
        {"Space up ends the move", key(49, " ", 0, Type::keyUp), Source::local, false, true, true,
         "move off"},
        {"tool letter R reaches the canvas", key(keyR, "r"), Source::local, false, true, false, ""},
        {"tool letter A reaches the canvas", key(keyA, "a"), Source::local, false, true, false, ""},
        {"tool letter T reaches the canvas", key(keyT, "t"), Source::local, false, true, false, ""},
        {"left arrow nudges on the canvas", key(keyLeft, {}, fn), Source::local, false, true, false, ""},
        {"Shift+down arrow nudges on the canvas", key(keyDown, {}, fn | shift), Source::local, false, true,
         false, ""},
    };
    for (const auto& c : cases) {
        // The results list outlives each session; a finish left from the row before would be read
        // as this row's effect.
        results.clear();
        auto s = makeSession();
        drag(*s, {100, 100}, {300, 300});
        // Saved before the annotation is added, so that one undo leads back to an empty document,
        // which is how "undo" is recognised below.
        s->state().saveState();
        s->state().document().addAnnotation({QUuid::createUuid(), AnnotationType::Rectangle{},
                                             QRectF(10, 10, 20, 20), AnnotationProperties{}});
        // A release can be seen only if the move was on, so these rows press Space first.
        if (QByteArray(c.effect) == "move off")
            s->handleKeyEvent(key(49, " "), Source::local, false, true);
        // Each case counts on its own: a finish copies after its result, so an earlier case's copy
        // may still arrive while the next case runs.
        const auto downloadCount = std::make_shared<int>(0), copyCount = std::make_shared<int>(0);
        // The references are for reading in this row. The callbacks hold their own shared
        // pointers, so a copy that arrives after the row has ended still finds its counter alive.
        const int& downloads = *downloadCount;
        const int& copies = *copyCount;
        InlineAreaAnnotateSession::Outputs outputs;
        outputs.copyBitmap = [copyCount](QImage, double) -> QCoro::Task<bool> {
            ++*copyCount;
            co_return true;
        };
        // Reports the save as cancelled, which leaves the session open; a result here would add a
        // second effect to the "download" rows.
        outputs.download = [downloadCount](QImage, double, ImageFormat,
                                           CaptureContext) -> QCoro::Task<CaptureDownloadOutcome> {
            ++*downloadCount;
            co_return CaptureDownloadOutcome::cancelled();
        };
        // Replaced before the key is sent, so that its save or copy reaches the counters.
        s->setOutputs(outputs);
        const bool consumed = s->handleKeyEvent(c.event, c.source, c.textResponder, c.keyWindow);
        // Saving and copying render first, off the main thread.
        const QByteArray expected(c.effect);
        // The wait ends as soon as the counter moves, or after 2000 ms. Rows that expect neither
        // get 20 ms in which an unwanted save or copy can still show up.
        if (expected == "download")
            waitUntil([&] { return downloads > 0; }, 2000);
        else if (expected == "copy")
            waitUntil([&] { return copies > 0; }, 2000);
        else
            QTest::qWait(20);
        QStringList effects;
        if (downloads > 0)
            effects << "download";
        // Finishing copies as well, so a copy counts as an effect of its own only while there is
        // no result. Otherwise a "finish" row could read "copy,finish".
        if (copies > 0 && results.empty())
            effects << "copy";
        // Any result other than a copy to the clipboard is reported as "cancel".
        if (!results.empty())
            effects << (results[0].kind() == CaptureResult::Kind::copiedToClipboard ? "finish" : "cancel");
        if (s->state().document().annotations().isEmpty())
            effects << "undo";
        // The move state always has a value, so it is reported just for the rows about moving;
        // elsewhere "move off" would spoil the comparison.
        if (QByteArray(c.effect).startsWith("move"))
            effects << (s->isMoveModifierActive() ? "move on" : "move off");
        EXPECT_EQ(consumed, c.consumed) << c.name;
        // The whole joined text is compared, so an additional effect fails the row just as a
        // missing one does.
        EXPECT_EQ(effects.join(','), QString::fromUtf8(c.effect)) << c.name;
    }
}

TEST_F(InlineAreaSessionTest, KeyboardWhileSelecting) {
    struct Case {
        const char* name;
        KeyEvent event;
        Source source;
        bool keyWindow;
        bool consumed;
        const char* effect; // "", "cancel", "mode", "format", "color"
    };
    // Shift acts as a key of its own here and arrives as flagsChanged: the flag is set on press
    // and absent on release, and just the press without other modifiers switches the format. C is
    // looser and copies with Shift or Ctrl, but not with both.
    const Case cases[] = {
        {"Escape cancels", key(53), Source::local, true, true, "cancel"},
        {"Escape cancels from the global monitor", key(53), Source::global, false, true, "cancel"},
        {"Return passes", key(36, "\r"), Source::local, true, false, ""},
        {"Ctrl+S passes", key(1, "s", ctrl), Source::local, true, false, ""},
        {"Tab switches the detection", key(48, "\t"), Source::local, true, true, "mode"},
        {"Tab from the global monitor without a key window", key(48, "\t"), Source::global, false, false, ""},
        {"Shift down switches the colour format", key(56, {}, shift, Type::flagsChanged), Source::local, true,
         true, "format"},
        {"right Shift too", key(60, {}, shift, Type::flagsChanged), Source::local, true, true, "format"},
        {"Shift up does nothing", key(56, {}, 0, Type::flagsChanged), Source::local, true, false, ""},
        {"Ctrl+Shift does nothing", key(56, {}, shift | ctrl, Type::flagsChanged), Source::local, true, false,
         ""},
        {"Shift through the global monitor", key(56, {}, shift, Type::flagsChanged), Source::global, true,
         false, ""},
        {"C copies the colour", key(8, "c"), Source::local, true, true, "color"},
        {"Shift+C copies the colour", key(8, "C", shift), Source::local, true, true, "color"},
        {"Ctrl+C copies the colour", key(8, "c", ctrl), Source::local, true, true, "color"},
        {"Ctrl+Shift+C does not", key(8, "C", ctrl | shift), Source::local, true, false, ""},
        {"tool letters pass", key(keyR, "r"), Source::local, true, false, ""},
        {"arrows pass", key(keyLeft, {}, fn), Source::local, true, false, ""},
    };
    for (const auto& c : cases) {
        results.clear();
        auto s = makeSession();
        QStringList effects;
        // The return value says whether a colour was copied, and the key is consumed accordingly.
        // A wrong display would therefore fail the consumed check too.
        s->onCopyMagnifierColor = [&](std::optional<quint32> display) {
            effects << "color";
            return display == A; // the pointer is over A
        };
        // Both are read before the key. The colour format is stored in the shared defaults, so
        // after a "format" row the next session starts with the switched value.
        const auto mode = s->detectionMode();
        const bool hex = s->isMagnifierColorFormatHex();
        const bool consumed = s->handleKeyEvent(c.event, c.source, false, c.keyWindow);
        if (!results.empty())
            effects << "cancel";
        if (s->detectionMode() != mode)
            effects << "mode";
        if (s->isMagnifierColorFormatHex() != hex)
            effects << "format";
        EXPECT_EQ(consumed, c.consumed) << c.name;
        EXPECT_EQ(effects.join(','), QString::fromUtf8(c.effect)) << c.name;
    }
}

TEST_F(InlineAreaSessionTest, EscapeCancelsInTheMiddleOfADragAndForeignWindowsKeepTheirKeys) {
    auto s = makeSession();
    // The drag is left open, without endSelection, so Escape has to work while the selection is
    // still being made.
    s->beginSelection({10, 10});
    s->updateSelection({200, 200});
    // The last argument marks a key meant for a window that is not the session's. It is neither
    // consumed nor acted on, and the same key without the mark cancels.
    EXPECT_FALSE(s->handleKeyEvent(key(53), Source::local, false, true, true)); // a dialog above the overlay
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(s->handleKeyEvent(key(53), Source::local, false, true));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}

TEST_F(InlineAreaSessionTest, ColourFormatIsStoredAndCopyingWithoutAColourLetsTheKeyThrough) {
    auto s = makeSession();
    // One press turns the format to hex and stores it at once; a session made afterwards starts
    // from the stored value.
    s->handleKeyEvent(key(56, {}, shift, Type::flagsChanged), Source::local, false, true);
    EXPECT_EQ(defaults.string(QStringLiteral("screenshot.magnifierColorFormat")), QStringLiteral("hex"));
    EXPECT_TRUE(makeSession()->isMagnifierColorFormatHex());
    // With no colour to copy the handler returns false, and C is passed on instead of being
    // swallowed.
    s->onCopyMagnifierColor = [](std::optional<quint32>) { return false; };
    EXPECT_FALSE(s->handleKeyEvent(key(8, "c"), Source::local, false, true));
}

TEST_F(InlineAreaSessionTest, RightClickCancelsReturnsOrPasses) {
    auto s = makeSession();
    drag(*s, {100, 100}, {300, 300});
    // Makes the annotation undoable. The undo further down empties the document, which changes
    // what the next right click does.
    s->state().saveState();
    s->state().document().addAnnotation(
        {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(10, 10, 20, 20), AnnotationProperties{}});
    s->handleRightMouseDown(); // annotations exist: the canvas gets the click
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    s->state().history().undo();
    // Nothing is drawn any more, so the click goes back one step, to selecting, and gives no
    // result yet.
    s->handleRightMouseDown();
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_TRUE(results.empty());
    // Already selecting, there is no step left to go back to, so the session ends as cancelled.
    s->handleRightMouseDown();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}
