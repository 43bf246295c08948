#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"
#include "support/X11EventFence.h"
#include "support/X11WindowSearch.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class Filled : public QWidget {
public:
    explicit Filled(QColor colour, Qt::WindowFlags flags = {}) : QWidget(nullptr, flags), m_colour(colour) {}
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// An ordinary window of ours, shown and exposed at `frame`.
bool shownAt(QWidget& window, QRect frame) {
    window.setGeometry(frame);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

QColor screenPixel(QPoint p) {
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

} // namespace

// A panel placed above the overlays while one covers the screen maps over it and takes the keyboard.
TEST(WindowLevel, APanelAboveAnOverlayShowsOverItAndKeepsItsStateWhileShown) {
    Filled overlay(Qt::blue, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowStaysOnTopHint);
    overlay.setGeometry(QGuiApplication::primaryScreen()->geometry());
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    EXPECT_EQ(WindowSystem::shownOverlays(), QList<QWidget*>{&overlay});

    Filled panel(Qt::red);
    panel.setGeometry(300, 200, 240, 160);
    WindowSystem::setWindowLevel(&panel, WindowSystem::WindowLevel::aboveOverlays,
                                 WindowSystem::WindowFocus::accepts);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(waitUntil([&] { return screenPixel(QPoint(420, 280)) == QColor(Qt::red); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return panel.isActiveWindow(); }, 3000));
    EXPECT_EQ(WindowSystem::shownOverlays(), QList<QWidget*>{&overlay}) << "the panel is no overlay";

    // Once the overlay has gone it stays as it is, keyboard included, rather than flash.
    overlay.hide();
    WindowSystem::setWindowLevel(&panel, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isActiveWindow());
    EXPECT_EQ(screenPixel(QPoint(420, 280)), QColor(Qt::red));
    EXPECT_TRUE(WindowSystem::shownOverlays().isEmpty());
    // Shown again, it is a managed floating window.
    panel.hide();
    WindowSystem::setWindowLevel(&panel, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));

    // Only the quick-access stack refuses the keyboard; without an overlay the level is floating.
    Filled stack(Qt::green);
    WindowSystem::setWindowLevel(&stack, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::refuses);
    EXPECT_TRUE(stack.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    Filled dialog(Qt::gray);
    WindowSystem::setWindowLevel(&dialog, WindowSystem::WindowLevel::aboveOverlays,
                                 WindowSystem::WindowFocus::accepts);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

// The toolkit holds a question where the X server shows it, whatever the window manager reports of
// its place (icewm reports a transient one its title bar's height off), so that its controls are
// found, and take the pointer, where a person sees them. Before the questions' stacking is
// installed: the manager places the question as it places any transient window.
TEST(WindowPositions, AQuestionIsHeldWhereTheServerShowsIt) {
    WindowSystem::trustOnlyTheServersWindowPositions();
    Filled editor(Qt::green);
    editor.resize(800, 600); // where the window manager places it
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Unsaved Changes"), QStringLiteral("Save?"),
                         QMessageBox::Cancel, &editor);
    question.setWindowModality(Qt::WindowModal);
    question.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    const auto shownAt = [&] { return WindowSystem::viewableRootGeometries({&question}).front(); };
    EXPECT_TRUE(waitUntil([&] { return shownAt() == question.geometry(); }, 3000))
        << "shown at " << shownAt().value_or(QRect()).y() << ", held at " << question.geometry().y();
}

// A window asked to be kept above and raised once the manager confirms it, then let sink back
// before that (the person turned to another window), is not raised over the window turned to: not
// on the manager's late confirmation, nor when the raise gives up waiting for one.
TEST(WindowLevel, AWindowLetSinkBackBeforeItsRaiseStaysUnderTheWindowTurnedTo) {
    Filled editor(Qt::green);
    ASSERT_TRUE(shownAt(editor, QRect(200, 150, 900, 600)));
    Filled settings(Qt::red);
    settings.setGeometry(300, 200, 600, 400);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    ASSERT_TRUE(waitUntil([&] { return screenPixel(QPoint(600, 400)) == QColor(Qt::red); }, 3000));

    const QList<QObject*> before = editor.children();
    // Asks the manager for the state, and waits for it to hold.
    WindowSystem::raiseOnceKeptAbove(&editor);
    QPointer<QObject> pending;
    for (QObject* child : editor.children())
        if (!before.contains(child))
            pending = child;
    ASSERT_TRUE(pending) << "no raise waits for the manager";
    WindowSystem::setKeptAbove(&editor, false);
    EXPECT_FALSE(editor.children().contains(pending.data())) << "the raise still waits for the manager";
    settings.raise();
    WindowSystem::requestActivation(&settings);
    // The waiting raise is gone, not served late.
    EXPECT_TRUE(waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return pending.isNull();
        },
        4000));
    EXPECT_TRUE(waitUntil([&] { return !WindowSystem::isKeptAbove(&editor); }, 3000));
    // The manager restacks after the requests, and the window turned to repaints after that.
    EXPECT_TRUE(waitForXEventsHandled(&settings));
    EXPECT_TRUE(waitUntil([&] { return stackedAbove(settings.winId(), editor.winId()) == true; }, 3000))
        << "the editor came back over the window turned to";
    EXPECT_TRUE(waitUntil([&] { return screenPixel(QPoint(600, 400)) == QColor(Qt::red); }, 3000))
        << "the window turned to does not show over the editor";
}

// An ordinary window's question, with a panel of ours kept above ordinary windows over both: the
// question and its window come above the panel while it is open, and the window sinks back among
// ordinary windows once it is answered. A panel raised over the open question gives way again when
// the questions are brought forward.
TEST(QuestionStacking, AQuestionAndItsWindowComeAboveOurFloatingPanelsWhileItIsOpen) {
    QuestionStacking::install();
    Filled editor(Qt::green);
    ASSERT_TRUE(shownAt(editor, QRect(200, 150, 900, 600)));
    Filled pin(Qt::red);
    pin.setGeometry(150, 100, 1100, 750);
    WindowSystem::setWindowLevel(&pin, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    pin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin));
    const QPoint middle = editor.geometry().center();
    ASSERT_TRUE(waitUntil([&] { return screenPixel(middle) == QColor(Qt::red); }, 3000));

    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                                     QStringLiteral("Save?"), QMessageBox::Cancel, &editor);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    EXPECT_TRUE(QuestionStacking::holdsQuestion(&editor));
    const auto questionShows = [&] {
        const QPoint inQuestion = question->geometry().topLeft() + QPoint(6, question->height() / 2);
        return screenPixel(inQuestion) != QColor(Qt::red);
    };
    EXPECT_TRUE(waitUntil(questionShows, 3000)) << "the question stays under the panel";
    EXPECT_TRUE(waitUntil([&] { return screenPixel(middle + QPoint(0, 280)) == QColor(Qt::green); }, 3000))
        << "its window stays under the panel";

    // The panel raised over it, then the questions brought forward again. Once the stacking has
    // settled: the window's own raise waits until the manager keeps it above, and served after the
    // panel's it would bring the question back over the panel.
    ASSERT_TRUE(waitUntil(
        [&] { return WindowSystem::isKeptAbove(&editor) && WindowSystem::isKeptAbove(question); }, 3000));
    ASSERT_TRUE(waitForXEventsHandled(&pin));
    pin.raise();
    ASSERT_TRUE(waitUntil([&] { return !questionShows(); }, 3000))
        << "the raised panel stays under the question";
    QuestionStacking::raiseOpenQuestions();
    EXPECT_TRUE(waitUntil(questionShows, 3000)) << "the question stays under the raised panel";

    question->reject();
    EXPECT_TRUE(waitUntil([&] { return !QuestionStacking::holdsQuestion(&editor); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return !WindowSystem::isKeptAbove(&editor); }, 3000));
    pin.raise();
    EXPECT_TRUE(waitUntil([&] { return screenPixel(middle) == QColor(Qt::red); }, 3000))
        << "the window stayed above the panel once answered";
}

// Our override-redirect window over a question's place leaves the screen while the question is
// open, also when the window manager restacks (metacity puts such windows back over its frames),
// and comes back after.
TEST(QuestionStacking, AQuestionShowsAboveOurOverrideRedirectWindows) {
    QuestionStacking::install();
    Filled editor(Qt::green);
    ASSERT_TRUE(shownAt(editor, QRect(200, 150, 900, 600)));
    Filled result(Qt::blue, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                Qt::WindowStaysOnTopHint);
    result.setGeometry(editor.geometry().adjusted(100, 100, -100, -100));
    result.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&result));

    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                                     QStringLiteral("Save?"), QMessageBox::Cancel, &editor);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    const auto questionShows = [&] {
        const QPoint inQuestion = question->geometry().topLeft() + QPoint(6, question->height() / 2);
        return screenPixel(inQuestion) != QColor(Qt::blue);
    };
    EXPECT_TRUE(waitUntil(questionShows, 3000)) << "the override-redirect window covers the question";
    // The manager restacks the question's frame when it is activated again.
    WindowSystem::requestActivation(&editor);
    WindowSystem::requestActivation(question);
    EXPECT_TRUE(waitUntil(questionShows, 3000)) << "covered again once the manager restacked";

    question->reject();
    EXPECT_TRUE(waitUntil([&] { return screenPixel(result.geometry().center()) == QColor(Qt::blue); }, 3000))
        << "the override-redirect window stayed away once answered";
}
