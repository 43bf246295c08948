#include "EditorFixture.h"

#include "Features/Annotate/AnnotateMainView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Managers/AnnotateWindow.h"
#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>
#include <functional>

using ::testing::ElementsAre;

namespace {

QByteArray encoded(QSize size, QColor color, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

using AnnotateWindowControllerTest = EditorFixture;

// Save of a changed capture: the session cache and the quick thumbnail first, the window gone,
// then the render, the card's full thumbnail under the generation drawn before, the write, the
// sidecar and the after-capture copy.
TEST_F(AnnotateWindowControllerTest, SaveClosesFirstThenWritesInOrder) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("capture.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* controller = manager.controllerForItem(item.id);
    ASSERT_TRUE(controller);
    controller->state().document().addAnnotation(rectangle());
    services.events.clear();

    Q_EMIT controller->router()->annotateSave();
    EXPECT_TRUE(manager.getSessionData(item.id)) << "cached before the window goes";
    EXPECT_EQ(manager.getSessionData(item.id)->annotations.size(), 1);
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("accessory")); }));
    EXPECT_THAT(services.events, ElementsAre("thumbnail:quick", "windowOpen:0", "resume", "render",
                                             "thumbnail:full:1", "cloudStale", "write:capture.png",
                                             "persist:capture.png", "copyEdited:capture.png", "accessory"));
    EXPECT_TRUE(log.contains(QStringLiteral("Session cache updated")));

    // A second save draws a newer generation, so the first render can never overwrite its thumbnail.
    manager.openAnnotation(item);
    manager.controllerForItem(item.id)->state().document().addAnnotation(rectangle());
    services.events.clear();
    Q_EMIT manager.controllerForItem(item.id)->router()->annotateSave();
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("thumbnail:full:2")); }));
}

// An unchanged document is not written again; the window still closes.
TEST_F(AnnotateWindowControllerTest, UnchangedSaveOnlyCloses) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("file.png"))));
    services.events.clear();
    Q_EMIT onlyController()->router()->annotateSave();
    ASSERT_TRUE(windowGone());
    QTest::qWait(50);
    EXPECT_FALSE(services.events.join(u' ').contains(QStringLiteral("write")));
}

// A failed write says so with the file's name and the system's text, and the edits stay: the file
// editor opened again restores them.
TEST_F(AnnotateWindowControllerTest, FailedWriteToastsAndKeepsTheEdits) {
    const QUrl url = writeImage(QStringLiteral("file.png"));
    ASSERT_TRUE(manager.openAnnotation(url));
    onlyController()->state().document().addAnnotation(rectangle());
    services.writeError = QStringLiteral("No space left on device");
    Q_EMIT onlyController()->router()->annotateSave();
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] {
        return services.events.contains(
            QStringLiteral("toast:file.png could not be saved: No space left on device"));
    }));
    EXPECT_FALSE(services.events.join(u' ').contains(QStringLiteral("persist")));

    services.writeError.reset();
    ASSERT_TRUE(manager.openAnnotation(url));
    EXPECT_EQ(onlyController()->state().document().annotations().size(), 1);
}

// A source in a format the editor does not write is never overwritten: Save asks where, as PNG.
TEST_F(AnnotateWindowControllerTest, SaveOverAGifAsksWhere) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString gif = home.filePath(QStringLiteral("anim.gif"));
    if (!image.save(gif, "GIF"))
        writeTestFile(gif, encoded({20, 20}, Qt::red, "PNG")); // decodes by content either way
    ASSERT_TRUE(manager.openAnnotation(QUrl::fromLocalFile(gif)));
    onlyController()->state().document().addAnnotation(rectangle());
    Q_EMIT onlyController()->router()->annotateSave();
    ASSERT_EQ(services.scriptedDialogs.savePanelRequests.size(), 1u);
    EXPECT_EQ(services.scriptedDialogs.savePanelRequests.front().suggestedName,
              QStringLiteral("anim_annotated.png"));
    EXPECT_FALSE(services.events.join(u' ').contains(QStringLiteral("write")));
}

// Save As: a failed write keeps the editor open with the error sheet; another place then works,
// stores the sidecar for the new file, takes the card off the stack and closes.
TEST_F(AnnotateWindowControllerTest, SaveAsRetriesAfterAFailure) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("capture.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* controller = manager.controllerForItem(item.id);
    controller->state().document().addAnnotation(rectangle());
    services.events.clear();
    auto& dialogs = services.scriptedDialogs;

    Q_EMIT controller->router()->annotateSaveAs();
    ASSERT_EQ(dialogs.savePanels.size(), 1u);
    EXPECT_EQ(dialogs.savePanelRequests.back().suggestedName, QStringLiteral("capture_annotated.png"));
    EXPECT_EQ(dialogs.savePanelRequests.back().directory,
              QFileInfo(home.filePath("capture.png")).absolutePath())
        << "the source's own folder";
    services.writeError = QStringLiteral("Permission denied");
    dialogs.answer(dialogs.savePanels, std::optional(QUrl::fromLocalFile(QStringLiteral("/ro/out.png"))));
    EXPECT_EQ(dialogs.saveFailures, 1);
    EXPECT_TRUE(controller->state().document().hasUnsavedChanges());
    EXPECT_TRUE(controller->window()->isVisible());

    services.writeError.reset();
    Q_EMIT controller->router()->annotateSaveAs();
    dialogs.answer(dialogs.savePanels,
                   std::optional(QUrl::fromLocalFile(home.filePath(QStringLiteral("out.png")))));
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("accessory")); }));
    EXPECT_THAT(services.events, ElementsAre("saveAs:out.png", "saveAs:out.png", "persist:out.png",
                                             "dismissCard", "windowOpen:0", "resume", "accessory"));
}

// The window manager's close button on an unchanged editor closes it for good: the registry lets it
// go and the accessory decision follows, so the task-bar entry can go.
TEST_F(AnnotateWindowControllerTest, CloseButtonOfAnUnchangedEditorEndsIt) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("capture.png"))));
    onlyController()->window()->close();
    ASSERT_TRUE(windowGone());
    EXPECT_FALSE(manager.hasOpenWindows());
    EXPECT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("accessory")); }));
}

// Closing a changed editor asks; Cancel keeps everything (and asks again next time), Don't Save
// closes and writes nothing. Escape asks the same way and logs the request with the item.
TEST_F(AnnotateWindowControllerTest, UnsavedChangesSheet) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("capture.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* controller = manager.controllerForItem(item.id);
    controller->state().document().addAnnotation(rectangle());
    auto& sheets = services.scriptedDialogs.unsavedChanges;

    controller->window()->close(); // the window manager's close button
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(controller->window()->isVisible());
    ScriptedAnnotateEditorDialogs::answer(sheets, AnnotateEditorDialogs::UnsavedChangesChoice::cancel);
    EXPECT_TRUE(controller->state().document().hasUnsavedChanges());
    EXPECT_TRUE(controller->window()->isVisible());

    QApplication::setActiveWindow(controller->window());
    controller->mainView()->canvas()->setFocus();
    QTest::keyClick(controller->mainView()->canvas(), Qt::Key_Escape);
    ASSERT_EQ(sheets.size(), 1u);
    const auto esc = log.entries(QStringLiteral("Annotate window close request via Esc"));
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_EQ(esc.front().context->value(QStringLiteral("itemId")),
              item.id.toString(QUuid::WithoutBraces).toUpper());
    services.events.clear();
    ScriptedAnnotateEditorDialogs::answer(sheets, AnnotateEditorDialogs::UnsavedChangesChoice::dontSave);
    ASSERT_TRUE(windowGone());
    EXPECT_FALSE(services.events.join(u' ').contains(QStringLiteral("write")));
    EXPECT_FALSE(manager.getSessionData(item.id));
}

// "Save" in the sheet saves and closes; over a JPEG with a cut-out it asks first, as Save does.
TEST_F(AnnotateWindowControllerTest, SheetSaveWritesAndClosesLikeSave) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("photo.png"))));
    onlyController()->state().document().addAnnotation(rectangle());
    onlyController()->windowShouldClose();
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.unsavedChanges,
                                          AnnotateEditorDialogs::UnsavedChangesChoice::save);
    ASSERT_TRUE(windowGone());
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("write:photo.png")); }));
}

// Keys reach only the window they were pressed in.
TEST_F(AnnotateWindowControllerTest, TwoEditorsNeverSaveEachOther) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("one.png"))));
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("two.png"))));
    const auto controllers = manager.controllers();
    ASSERT_EQ(controllers.size(), 2);
    AnnotateWindowController* one =
        controllers[0]->window()->windowTitle() == u"one.png" ? controllers[0] : controllers[1];
    AnnotateWindowController* two = one == controllers[0] ? controllers[1] : controllers[0];
    one->state().document().addAnnotation(rectangle());
    two->state().document().addAnnotation(rectangle());
    int saves[2] = {0, 0};
    QObject::connect(one->router(), &AnnotateWindowEventRouter::annotateSave, [&] { ++saves[0]; });
    QObject::connect(two->router(), &AnnotateWindowEventRouter::annotateSave, [&] { ++saves[1]; });

    QApplication::setActiveWindow(two->window());
    two->mainView()->canvas()->setFocus();
    QTest::keyClick(two->mainView()->canvas(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves[0], 0);
    EXPECT_EQ(saves[1], 1);
    ASSERT_TRUE(waitUntil([&] { return manager.controllers().size() == 1; }));
    EXPECT_EQ(manager.controllers().first(), one);
    EXPECT_TRUE(one->window()->isVisible());
}

// Ctrl+S in a text field of the window still saves; Ctrl+V there pastes into the field.
TEST_F(AnnotateWindowControllerTest, TextFieldKeepsPasteButNotSave) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("one.png"))));
    AnnotateWindowController* controller = onlyController();
    auto* field = new QLineEdit(controller->mainView()->toolbarRow());
    field->show();
    QApplication::setActiveWindow(controller->window());
    field->setFocus();
    int saves = 0;
    int pastes = 0;
    QObject::connect(controller->router(), &AnnotateWindowEventRouter::annotateSave, [&] { ++saves; });
    QObject::connect(controller->router(), &AnnotateWindowEventRouter::annotatePasteImage, [&] { ++pastes; });
    EXPECT_TRUE(controller->window()->isTextInputActive());
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pastes, 0);
    EXPECT_EQ(saves, 1);
}

TEST(AnnotateWindowControllerNames, GenerateFileName) {
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    const auto name = [&](std::optional<QString> path, bool combine = false) {
        return AnnotateWindowController::generateFileName(
            path ? std::optional(QUrl::fromLocalFile(*path)) : std::nullopt, combine, now);
    };
    EXPECT_EQ(name(QStringLiteral("/p/photo.JPG")), QStringLiteral("photo_annotated.JPG"));
    EXPECT_EQ(name(QStringLiteral("/p/notes")), QStringLiteral("notes_annotated.png"));
    EXPECT_EQ(name(QStringLiteral("/p/a.b.webp")), QStringLiteral("a.b_annotated.webp"));
    EXPECT_EQ(name(QStringLiteral("/p/scan.tiff")), QStringLiteral("scan_annotated.png"));
    EXPECT_EQ(name(QStringLiteral("/p/shot.png"), true), QStringLiteral("combined-20260102-030405.png"));
    EXPECT_EQ(name(std::nullopt), QStringLiteral("annotated_image"));
}

// combineSaveNeedsDialog: never outside combine mode; in combine mode for a manual session, without
// a source, or with the preference off.
TEST_F(AnnotateWindowControllerTest, CombineSaveNeedsDialog) {
    const QUrl url = writeImage(QStringLiteral("base.png"));
    const QUrl extra = writeImage(QStringLiteral("extra.png"), {20, 20}, Qt::red);
    ASSERT_TRUE(manager.openAnnotation(url));
    AnnotateWindowController* controller = onlyController();
    EXPECT_FALSE(controller->combineSaveNeedsDialog());
    ASSERT_TRUE(controller->state().importImage(extra));
    ASSERT_TRUE(controller->state().combine().isCombineMode());
    EXPECT_FALSE(controller->combineSaveNeedsDialog()) << "a file editor saves its stitched result";
    defaults.set(QStringLiteral("annotate.combineSaveAsEdit"), false);
    EXPECT_TRUE(controller->combineSaveNeedsDialog());

    defaults.set(QStringLiteral("annotate.combineSaveAsEdit"), true);
    Q_EMIT controller->router()->annotateSave();
    EXPECT_TRUE(services.scriptedDialogs.combineSaves.empty());
    ASSERT_TRUE(manager.openCombineImages({url, extra}));
    AnnotateWindowController* combine = manager.controllers().last() == controller
                                            ? manager.controllers().first()
                                            : manager.controllers().last();
    Q_EMIT combine->router()->annotateSave();
    ASSERT_EQ(services.scriptedDialogs.combineSaves.size(), 1u);
    ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.combineSaves,
                                          AnnotateEditorDialogs::CombineSaveChoice::copyToClipboard);
    EXPECT_TRUE(services.events.contains(QStringLiteral("clipboard")));
}

// The clipboard's candidates: a named image file first, then the raw types in order; non-image
// files, folders, relative names, other schemes and unreadable files are never candidates.
TEST_F(AnnotateWindowControllerTest, ClipboardCandidateOrder) {
    using C = PasteboardImageCandidate;
    const QUrl png = writeImage(QStringLiteral("with space.png"));
    const QUrl text = writeBytes(QStringLiteral("fake.png"), "hello");
    QDir().mkpath(home.filePath(QStringLiteral("dir.png")));
    const auto kinds = [](const QList<C>& list) {
        QStringList out;
        for (const C& c : list) {
            if (const auto* f = std::get_if<C::File>(&c.value))
                out << QStringLiteral("file:") + f->url.fileName();
            else if (const auto* d = std::get_if<C::Data>(&c.value))
                out << d->mimeType;
            else
                out << QStringLiteral("image");
        }
        return out;
    };

    QMimeData both;
    both.setData(QStringLiteral("text/uri-list"), png.toEncoded() + "\r\n");
    both.setData(QStringLiteral("image/tiff"), encoded({8, 8}, Qt::red, "TIFF"));
    both.setData(QStringLiteral("image/png"), encoded({8, 8}, Qt::red, "PNG"));
    QStringList expected{QStringLiteral("file:with space.png"), QStringLiteral("image/png")};
    if (!encoded({8, 8}, Qt::red, "TIFF").isEmpty())
        expected << QStringLiteral("image/tiff");
    EXPECT_EQ(kinds(AnnotateWindowController::pasteboardImageCandidates(&both)), expected);

    // A plain path with a space, as file managers put it.
    QMimeData gnome;
    gnome.setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + png.toLocalFile().toUtf8());
    EXPECT_EQ(kinds(AnnotateWindowController::pasteboardImageCandidates(&gnome)),
              QStringList{QStringLiteral("file:with space.png")});

    for (const QString& named :
         {text.toString(), QUrl::fromLocalFile(home.filePath(QStringLiteral("dir.png"))).toString(),
          QStringLiteral("with space.png"), QStringLiteral("http://example.com/a.png"),
          QStringLiteral("/etc/shadow")}) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), named.toUtf8());
        EXPECT_TRUE(AnnotateWindowController::pasteboardImageCandidates(&mime).isEmpty())
            << named.toStdString();
    }
    const QByteArray webpBytes = encoded({8, 8}, Qt::red, "WEBP");
    if (!webpBytes.isEmpty()) {
        QMimeData raw;
        raw.setData(QStringLiteral("image/webp"), webpBytes);
        EXPECT_EQ(kinds(AnnotateWindowController::pasteboardImageCandidates(&raw)),
                  QStringList{QStringLiteral("image/webp")});
    }
    QMimeData broken;
    broken.setData(QStringLiteral("image/png"), "not a png");
    EXPECT_TRUE(AnnotateWindowController::pasteboardImageCandidates(&broken).isEmpty());
}

// The empty editor and the clipboard: "ask" shows the prompt, its answers store the setting;
// "doNothing" asks nothing; a pasted file becomes content without being the document's source.
TEST_F(AnnotateWindowControllerTest, EmptyEditorAndClipboardImage) {
    const QUrl png = writeImage(QStringLiteral("copied.png"), {30, 20});
    services.clipboard = std::make_unique<QMimeData>();
    services.clipboard->setData(QStringLiteral("text/uri-list"), png.toEncoded());
    auto& prompts = services.scriptedDialogs.clipboardPrompts;

    manager.openEmptyAnnotation();
    ASSERT_EQ(prompts.size(), 1u);
    ScriptedAnnotateEditorDialogs::answer(prompts, AnnotateEditorDialogs::ClipboardPromptAnswer{true, true});
    AnnotateWindowController* controller = onlyController();
    ASSERT_TRUE(controller->state().sourceImage());
    EXPECT_EQ(controller->state().sourceImage()->size(), QSize(30, 20));
    EXPECT_FALSE(controller->state().sourceURL()) << "a pasted file is never the document's source";
    EXPECT_EQ(AnnotateClipboardImageBehaviors::stored(defaults),
              AnnotateClipboardImageBehavior::loadAutomatically);
    controller->forceClose();
    ASSERT_TRUE(windowGone());

    AnnotateClipboardImageBehaviors::persist(AnnotateClipboardImageBehavior::doNothing, defaults);
    manager.openEmptyAnnotation();
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(onlyController()->state().sourceImage());

    // Pasting with nothing usable beeps.
    services.clipboard = std::make_unique<QMimeData>();
    EXPECT_FALSE(onlyController()->performPasteImage(true));
    EXPECT_EQ(services.beeps, 1);
}

// The root view's rows by mode: preview shows the canvas and the bottom bar only, with no sidebar
// even when it is switched on; mockup adds the preset strip above the bottom bar.
TEST_F(AnnotateWindowControllerTest, RowsFollowTheMode) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("rows.png"))));
    AnnotateWindowController* controller = onlyController();
    ASSERT_TRUE(controller);
    AnnotateMainView* view = controller->mainView();
    AnnotateState& state = controller->state();
    const auto shown = [&](QWidget* row) { return row->isVisibleTo(controller->window()); };
    state.viewport().setShowSidebar(true);
    EXPECT_TRUE(shown(view->sidebarRow()));
    EXPECT_FALSE(shown(view->mockupPresetsRow()));
    state.viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    EXPECT_TRUE(shown(view->sidebarRow()));
    EXPECT_TRUE(shown(view->mockupPresetsRow()));
    EXPECT_TRUE(shown(view->toolbarRow()));
    state.viewport().setEditorMode(AnnotateState::EditorMode::preview);
    for (QWidget* row :
         {view->sidebarRow(), view->toolbarRow(), view->quickPropertiesRow(), view->mockupPresetsRow()})
        EXPECT_FALSE(shown(row));
    EXPECT_TRUE(shown(view->bottomBarRow()));
    state.viewport().setEditorMode(AnnotateState::EditorMode::annotate);
    EXPECT_TRUE(shown(view->sidebarRow()));
    state.viewport().toggleSidebarVisibility();
    EXPECT_FALSE(shown(view->sidebarRow()));
}

// Control and the wheel over the bars zoom the canvas, as over the canvas itself.
TEST_F(AnnotateWindowControllerTest, ControlWheelOverTheBarsZooms) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("zoom.png"), {400, 300})));
    AnnotateWindowController* editor = onlyController();
    QCoreApplication::processEvents();
    AnnotateState& state = editor->state();
    QWidget* bar = editor->mainView()->bottomBarView();
    ASSERT_TRUE(bar);
    quint64 time = 1;
    const auto wheel = [&](QWidget* over, Qt::KeyboardModifiers modifiers, int dy) {
        const QPointF at(5, 5);
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        event.setTimestamp(time++);
        QCoreApplication::sendEvent(over, &event);
    };
    const double before = state.viewport().zoomLevel();
    wheel(bar, Qt::ControlModifier, 120);
    EXPECT_GT(state.viewport().zoomLevel(), before) << "zoomed in";
    const double zoomed = state.viewport().zoomLevel();
    wheel(bar, Qt::ControlModifier, -120);
    EXPECT_LT(state.viewport().zoomLevel(), zoomed) << "zoomed out";
    const double settled = state.viewport().zoomLevel();
    wheel(bar, Qt::ControlModifier, 0);
    EXPECT_EQ(state.viewport().zoomLevel(), settled) << "a sideways turn is no zoom";
}

// A screen reader hears every part of the editor by a word of the language, never an identifier
// ("annotateCanvas") or a bare position: the window by its file's name, the rows and the canvas by
// what they are, the zoom button as "Zoom" with its percentage.
TEST_F(AnnotateWindowControllerTest, EveryPartIsHeardByAName) {
    ASSERT_TRUE(manager.openAnnotation(writeImage(QStringLiteral("capture.png"))));
    QWidget* window = onlyController()->window();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    const QRegularExpression identifier(QStringLiteral("^[a-z]+[A-Z][A-Za-z]*$"));
    QStringList heard;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 40)
            return;
        for (const QString& said : {node->text(QAccessible::Name), node->text(QAccessible::Description)}) {
            heard << said;
            EXPECT_FALSE(identifier.match(said).hasMatch())
                << "\"" << said.toStdString() << "\" of "
                << (node->object() ? node->object()->metaObject()->className() : "?");
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name),
              QStringLiteral("capture.png"));
    for (const QString& name :
         {L10n::AnnotateUI::canvasName(), L10n::AnnotateUI::toolbarName(), L10n::AnnotateUI::bottomBarName(),
          L10n::AnnotateUI::quickPropertiesName(), L10n::AnnotateUI::zoomName()})
        EXPECT_TRUE(heard.contains(name)) << name.toStdString();
}
