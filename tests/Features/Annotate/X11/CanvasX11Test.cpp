/*
 * Drives the annotation canvas and its drag handle through a real X11 session, with pointer and
 * key input coming from xdotool. Two tests drag a file into an empty editor and the rendered
 * export out to another window; the third presses keys under a French layout. Drags run from a
 * background process, because the Qt side sits in a nested event loop while a drag is under way.
 * The tests therefore start the gesture, wait on the resulting state, and then let the process
 * finish.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateDragHandleView.h"
#include "Features/Annotate/State/AnnotateSaving.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11WidgetPlacement.h"
#include "support/XdotoolGestures.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returned as a shared pointer to a const image, the form the AnnotateState constructor is given
// below.
SharedImage solidImage(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return std::make_shared<const QImage>(std::move(image));
}

// Returns once the window is exposed and stands where Qt believes it does. An ASSERT here leaves
// just this helper, so the calling test carries on after a failure.
void showAt(QWidget& w, QRect geometry) {
    // Without a frame the requested geometry is the widget's own area, and staying on top keeps
    // other windows from taking the pointer events meant for it.
    w.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.setGeometry(geometry);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Placed by the window manager, where Qt knows it: the tests aim at points of its geometry.
    ASSERT_TRUE(waitUntil([&] { return placedWhereQtSees(w); }))
        << "the window manager never placed the window";
}

// A window of ours that starts a drag of one file on a press.
class FileDragSource : public QWidget {
public:
    explicit FileDragSource(QString path) : m_path(std::move(path)) { setAutoFillBackground(true); }
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent*) override {
        // Qt disposes of the drag object after the drop, and the drag owns its mime data, so
        // neither is deleted here.
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(mime);
        // exec() runs its own event loop and returns when the drag ends, so result keeps
        // IgnoreAction until then.
        result = drag->exec(Qt::CopyAction);
    }

private:
    QString m_path;
};

// Takes a drop and keeps what it offered as PNG and as files.
class DropTarget : public QWidget {
public:
    DropTarget() {
        setAcceptDrops(true);
        setAutoFillBackground(true);
    }
    QList<QUrl> urls;
    QByteArray png;
    bool dropped = false;

protected:
    // A widget that does not accept the enter event gets no move or drop events for that drag.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        // The event's mime data belongs to the drag and may be gone after the handler, so the
        // contents are copied out here.
        urls = event->mimeData()->urls();
        png = event->mimeData()->data(QStringLiteral("image/png"));
        // Reports a copy back to the source, whatever action was proposed, so that the source does
        // not treat the drop as a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Set last, so that a test waiting on it finds urls and png already filled.
        dropped = true;
    }
};

class CanvasOnX11 : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    // Built from a path inside home, so home has to be declared first.
    UserDefaults defaults{home.filePath("defaults.json")};
};

TEST_F(CanvasOnX11, AFileDroppedOnAnEmptyEditorIsLoadedAndLeftInPlace) {
    const QString path = home.filePath("dropped.png");
    solidImage(160, 100, Qt::blue)->save(path);
    AnnotateState state(defaults);
    AnnotateCanvasView host(state);
    showAt(host, QRect(500, 150, 400, 300));
    FileDragSource source(path);
    showAt(source, QRect(50, 150, 200, 200));

    QProcess gesture;
    const QPoint from = source.mapToGlobal(source.rect().center());
    const QPoint to = host.mapToGlobal(host.rect().center());
    dragInBackground(gesture, from, {from + QPoint(20, 0), from + QPoint(60, 0)}, to);
    // The press is delivered while this wait processes events, so the drag's nested loop runs
    // inside it. By the time the wait returns, the drag has ended and source.result is final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(state.sourceImage()); }, 15000));
    gesture.waitForFinished(5000);
    EXPECT_EQ(state.sourceImage()->size(), QSize(160, 100));
    EXPECT_EQ(state.sourceImage()->pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(QFile::exists(path)) << "the user's file is never removed";
    EXPECT_EQ(source.result, Qt::CopyAction);
}

TEST_F(CanvasOnX11, ADragOutDeliversThePngOfTheExport) {
    const QString path = home.filePath("shot.png");
    solidImage(160, 100, Qt::green)->save(path);
    AnnotateState state(solidImage(160, 100, Qt::green), QUrl::fromLocalFile(path), std::nullopt,
                        std::nullopt, std::nullopt, false, defaults);
    // The red rectangle and the padding make the export differ from the plain green file on disk.
    // Delivering that file unchanged would fail the comparison.
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    state.saveState();
    state.document().addAnnotation(
        {QUuid::createUuid(), AnnotationType::FilledRectangle{}, QRectF(20, 20, 60, 40), p});
    state.canvasEffects().setPadding(12);
    AnnotateDragHandleView handle(state, defaults);
    showAt(handle, QRect(50, 150, 120, 60));
    // The export for dragging is prepared in the background, so the gesture must not start before
    // the state says it is ready.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state.dragToAppPreparationState() == AnnotateState::DragToAppPreparationState::ready; },
        10000));
    DropTarget target;
    showAt(target, QRect(500, 150, 300, 200));

    QProcess gesture;
    const QPoint from = handle.mapToGlobal(handle.rect().center());
    const QPoint to = target.mapToGlobal(target.rect().center());
    dragInBackground(gesture, from, {from + QPoint(20, 0), from + QPoint(60, 0)}, to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.dropped; }, 15000));
    gesture.waitForFinished(5000);

    // QImage comparison also compares the pixel format, so both sides are converted to the same
    // one first.
    const QImage exported = AnnotateExporter::renderFinalImage(state)->convertToFormat(QImage::Format_ARGB32);
    const QImage delivered = QImage::fromData(target.png).convertToFormat(QImage::Format_ARGB32);
    // Bytes that do not decode, or a drop without a PNG entry, give a null image and stop the test
    // here.
    ASSERT_FALSE(delivered.isNull());
    EXPECT_EQ(delivered, exported);
    ASSERT_EQ(target.urls.size(), 1);
    EXPECT_EQ(QImage(target.urls[0].toLocalFile()).convertToFormat(QImage::Format_ARGB32), exported);
}

// On AZERTY the physical Q key types "a": it picks the arrow tool. Undo stays on the physical Z
// key, which types "w" there.
TEST_F(CanvasOnX11, ToolLettersFollowTheLayoutAndEditingKeysStayPhysical) {
    // The layout belongs to the whole X server, so the current one is read first to be put back
    // later. A line such as "layout:     us" loses its first seven characters and is trimmed to
    // "us"; without such a line "us" is assumed.
    QProcess query;
    query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    query.waitForFinished(5000);
    QString layout = QStringLiteral("us");
    for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("layout:")))
            layout = line.mid(7).trimmed();
    // Restoring in a destructor also covers the early returns of a failed ASSERT. The object
    // exists before the layout is switched.
    struct Restore {
        QString layout;
        ~Restore() { QProcess::execute(QStringLiteral("setxkbmap"), {layout}); }
    } restore{layout};
    // execute() gives the exit code, or a negative value when the tool cannot be started, so a
    // missing setxkbmap fails here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}), 0);
    // Runs the event loop for a moment so that Qt can take in the new key map before the first key
    // press.
    QTest::qWait(300);

    AnnotateShortcutManager shortcuts(defaults);
    AnnotateState state(solidImage(400, 300, Qt::white), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, false, defaults);
    AnnotateCanvasView host(state);
    host.setShortcutManager(shortcuts);
    showAt(host, QRect(300, 150, 600, 450));
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    host.drawingView()->setFocus();
    QTest::qWait(100);

    xdotool({"key", "a"});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state.toolStyle().selectedTool() == AnnotationToolType::arrow; }, 3000))
        << "tool " << toRaw(state.toolStyle().selectedTool()).toStdString();

    AnnotationProperties p;
    p.strokeColor = Qt::red;
    // Undo has to come back to this saved point, where the annotation list was still empty. It
    // must therefore be taken before the rectangle is added.
    state.saveState();
    state.document().addAnnotation(
        {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(20, 20, 60, 40), p});
    ASSERT_EQ(state.document().annotations().size(), 1);
    host.drawingView()->setFocus();
    xdotool({"key", "ctrl+w"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.document().annotations().isEmpty(); }, 3000))
        << "undo on physical Z";
}

} // namespace
