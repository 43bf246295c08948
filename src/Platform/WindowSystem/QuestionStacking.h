#pragma once

#include <QObject>

class QWidget;

// Our questions (a modal dialog: quit, relaunch, close, replace, delete, a save panel) and the
// window each belongs to stay above every window of ours while the question is open: a pin or a
// panel kept above ordinary windows would otherwise cover them, and a person would see nothing
// asked. Our override-redirect windows (a recording's bar and result, a scrolling capture's
// chrome), which stay above whatever the window manager stacks, leave the screen while questions
// are open and come back on top after the last one. Once the last question of a window goes, the
// window gets its own level back.
// Main thread; watches the application once `install` has been called.
class QuestionStacking : public QObject {
    Q_OBJECT
public:
    static void install();
    // Whether a question of ours belonging to `window` (a top-level window) is open now.
    static bool holdsQuestion(const QWidget* window);
    // Brings every open question and its window to the front again, the newest on top, our
    // override-redirect windows under them.
    static void raiseOpenQuestions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuestionStacking() = default;
};
