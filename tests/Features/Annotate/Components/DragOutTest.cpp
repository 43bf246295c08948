/*
 * Checks dragging the edited image out to another application. The first half covers the signature
 * that tells whether a prepared file still matches the document: edits that affect the render must
 * change it, view-only changes must not. The second half drives the drag handle through its cycle:
 * an edit sets the state to preparing, a background render writes a file into a folder of its own,
 * and a press hands over its URL and PNG data. Cancelling, accepting, further edits, destroying
 * the view and the sweep then decide which files remain.
 */
#include "Features/Annotate/Components/AnnotateDragHandleView.h"
#include "Features/Annotate/Components/DragFallbackSignature.h"
#include "Features/Annotate/State/AnnotateSaving.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>

#include <functional>

#include <sys/stat.h>

namespace {

using Preparation = AnnotateState::DragToAppPreparationState;

SharedImage solidImage(int w, int h, QColor color = Qt::white) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return std::make_shared<const QImage>(std::move(image));
}

// Takes the type by value so that it can be moved into the item. Each call makes a new id, and the
// stroke is red unless a test changes it.
AnnotationItem item(AnnotationType type, QRectF bounds = {20, 20, 60, 40}) {
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    return {QUuid::createUuid(), std::move(type), bounds, p};
}

class DragFallbackSignatureTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    // Built last because it uses defaults, which in turn uses a path in home.
    AnnotateState state{solidImage(200, 100), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt,         false,        defaults};
};

TEST(DragFallbackSignatureForms, QuantizeAndGeometryForms) {
    // Values are multiplied by 10000 and rounded, with halves going away from zero: 0.00005
    // becomes 0.5 and then 1, and its negative becomes -1.
    EXPECT_EQ(DragFallbackSignature::quantize(0.1), 1000);
    EXPECT_EQ(DragFallbackSignature::quantize(12.5), 125000);
    EXPECT_EQ(DragFallbackSignature::quantize(0.00005), 1);
    EXPECT_EQ(DragFallbackSignature::quantize(-0.00005), -1);
    // Negative sizes are normalised first: x runs from 10 back to 5 and y from 20 back to 12, the
    // same area as the second rectangle.
    EXPECT_EQ(DragFallbackSignature::rectSignature(QRectF(10, 20, -5, -8)),
              DragFallbackSignature::rectSignature(QRectF(5, 12, 5, 8)));
    EXPECT_EQ(DragFallbackSignature::pointSignature({1.5, -2}), "15000,-20000");

    const auto straight =
        DragFallbackSignature::annotationTypeSignature(AnnotationType::Arrow{ArrowGeometry({0, 0}, {10, 0})});
    // A straight arrow has no control point, so nil takes its place; the curved one below has to
    // show its default bend there.
    EXPECT_TRUE(straight.startsWith("arrow|0,0|100000,0|straight|nil|")) << straight.toStdString();
    const auto curved = DragFallbackSignature::annotationTypeSignature(
        AnnotationType::Arrow{ArrowGeometry({0, 0}, {10, 0}, ArrowStyle::curvedRight)});
    const auto bend = ArrowGeometry::defaultCurveControlPoint({0, 0}, {10, 0}, ArrowBendDirection::alternate);
    EXPECT_TRUE(curved.contains("|" + DragFallbackSignature::pointSignature(bend) + "|"))
        << curved.toStdString();

    const auto a = solidImage(10, 10);
    const auto b = solidImage(10, 10);
    // Identity follows the image object, not its pixels: two equal white images differ. Null gives
    // no identity at all.
    EXPECT_NE(DragFallbackSignature::imageIdentity(a), DragFallbackSignature::imageIdentity(b));
    EXPECT_EQ(DragFallbackSignature::imageIdentity(a), DragFallbackSignature::imageIdentity(a));
    EXPECT_FALSE(DragFallbackSignature::imageIdentity(nullptr));
}

TEST_F(DragFallbackSignatureTest, NoImageGivesNoSignature) {
    AnnotateState empty(defaults);
    // An effect without an image must not be enough to produce a signature.
    empty.canvasEffects().setPadding(20);
    EXPECT_FALSE(DragFallbackSignature::of(empty));
    EXPECT_TRUE(DragFallbackSignature::of(state));
}

TEST_F(DragFallbackSignatureTest, EveryRenderChangeChangesItAndNothingElseDoes) {
    const auto arrow = item(AnnotationType::Arrow{ArrowGeometry({10, 10}, {90, 50})});
    const auto rect = item(AnnotationType::Rectangle{});
    const auto spot = item(AnnotationType::Spotlight{});
    const auto embedded = item(AnnotationType::EmbeddedImage{QUuid::createUuid()});
    // The edits below address items by position: 0 is the arrow, 1 the rectangle, 2 the spotlight
    // and 3 the embedded image. Keep this order when adding items.
    state.document().setAnnotations({arrow, rect, spot, embedded});

    using Edit = std::function<void(AnnotateState&)>;
    // Returns an edit that works on a copy of the list and writes the whole list back through
    // setAnnotations. Index and change are captured by value because the returned function
    // outlives this call.
    const auto editItem = [](qsizetype index, std::function<void(AnnotationItem&)> change) -> Edit {
        return [index, change](AnnotateState& s) {
            auto items = s.document().annotations();
            change(items[index]);
            s.document().setAnnotations(items);
        };
    };
    const auto editArrow = [&](std::function<ArrowGeometry(const ArrowGeometry&)> change) {
        return editItem(0, [change](AnnotationItem& i) {
            // Valid for item 0 alone: for an item of another type there is no arrow to point to.
            auto* a = i.type.as<AnnotationType::Arrow>();
            a->geometry = change(a->geometry);
        });
    };
    // The edits pile up on one state, so each has to differ from what the earlier ones left
    // behind, or its signature would stay the same.
    const std::vector<std::pair<const char*, Edit>> renderChanges{
        {"move", [](AnnotateState& s) { s.translateAnnotation(1, 5, 0); }},
        {"colour", editItem(1, [](AnnotationItem& i) { i.properties.strokeColor = Qt::blue; })},
        {"line style",
         editItem(1, [](AnnotationItem& i) { i.properties.lineStyle = LineDashStyle::dashed; })},
        {"spotlight opacity", editItem(2, [](AnnotationItem& i) { i.properties.spotlightOpacity = 0.8; })},
        {"arrow type", editArrow([](const ArrowGeometry& g) { return g.withArrowType(ArrowType::tapered); })},
        {"arrow start head",
         editArrow([](const ArrowGeometry& g) { return g.withStartHead(ArrowEndpointStyle::circle); })},
        {"arrow end head",
         editArrow([](const ArrowGeometry& g) { return g.withEndHead(ArrowEndpointStyle::none); })},
        {"padding", [](AnnotateState& s) { s.canvasEffects().setPadding(24); }},
        {"crop", [](AnnotateState& s) { s.crop().setCropRect(QRectF(0, 0, 50, 50)); }},
        {"background",
         [](AnnotateState& s) {
             s.canvasEffects().setBackgroundStyle(BackgroundStyle::Gradient{GradientPreset::bluePurple});
         }},
        {"ratio orientation",
         [](AnnotateState& s) {
             s.canvasEffects().setAspectRatioOrientation(AspectRatioOrientation::vertical);
         }},
        {"editor mode", [](AnnotateState& s) { s.viewport().setEditorMode(AnnotateEditorMode::mockup); }},
        {"mockup angle", [](AnnotateState& s) { s.mockup().setMockupRotationY(12); }},
        {"source image", [](AnnotateState& s) { s.setSourceImage(solidImage(200, 100)); }},
        {"embedded asset",
         [&](AnnotateState& s) {
             // The embedded item starts without data for its asset id. Supplying a small PNG
             // changes what can be drawn, although the annotation list stays as it was.
             s.restoreEmbeddedImageAssets({{embedded.type.as<AnnotationType::EmbeddedImage>()->assetId, [] {
                                                QByteArray png;
                                                QBuffer buffer(&png);
                                                buffer.open(QIODevice::WriteOnly);
                                                solidImage(4, 4).get()->save(&buffer, "PNG");
                                                return png;
                                            }()}});
         }},
    };
    for (const auto& [name, edit] : renderChanges) {
        SCOPED_TRACE(name);
        // Taken anew for each case, so a failure points to the edit named in the trace and not to
        // an earlier one.
        const auto before = DragFallbackSignature::of(state);
        edit(state);
        EXPECT_NE(DragFallbackSignature::of(state), before);
    }

    // These alter how the editor looks or behaves, not the exported picture. If they changed the
    // signature, selecting an item or zooming would make a good file count as outdated.
    const std::vector<std::pair<const char*, Edit>> viewChanges{
        {"selection", [&](AnnotateState& s) { s.document().setSelectedAnnotationIds({rect.id}); }},
        {"zoom", [](AnnotateState& s) { s.viewport().setZoomLevel(2); }},
        {"tool", [](AnnotateState& s) { s.toolStyle().setSelectedTool(AnnotationToolType::oval); }},
    };
    for (const auto& [name, edit] : viewChanges) {
        SCOPED_TRACE(name);
        const auto before = DragFallbackSignature::of(state);
        edit(state);
        EXPECT_EQ(DragFallbackSignature::of(state), before);
    }
}

TEST_F(DragFallbackSignatureTest, MissingEmbeddedAssetEndsInNil) {
    const auto embedded = item(AnnotationType::EmbeddedImage{QUuid::createUuid()});
    state.document().setAnnotations({embedded});
    const auto signature = DragFallbackSignature::of(state);
    ASSERT_EQ(signature->embeddedAssets.size(), 1);
    // A missing asset is recorded rather than left out, so its later arrival can be told from its
    // absence.
    EXPECT_TRUE(signature->embeddedAssets[0].endsWith("|nil"));
}

// A screenshot file in the temporary home; the view's drags are answered by `answer`.
QByteArray ownRuntimeFolder(const TempHome& home) {
    // Called from a member initialiser, so home must be declared before the folder that uses it.
    // Mode 0700 is what the XDG specification asks of a runtime directory.
    const QByteArray folder = QFile::encodeName(home.filePath("run"));
    ::mkdir(folder.constData(), 0700);
    return folder;
}

class DragHandleTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    // The renders go under the runtime folder, which a desktop session shares with every case:
    // each case counts only what it left in a runtime folder of its own.
    QByteArray runtimeFolder = ownRuntimeFolder(home);
    // Set before a view exists and restored after it is destroyed, as members go in reverse order;
    // the view's own clean-up therefore still sees this folder.
    ScopedEnv runtime{"XDG_RUNTIME_DIR", &runtimeFolder};
    UserDefaults defaults{home.filePath("defaults.json")};
    QString shot = home.filePath("shot.png");
    std::unique_ptr<AnnotateState> state;
    std::unique_ptr<AnnotateDragHandleView> view;
    Qt::DropAction answer = Qt::CopyAction;
    QList<QUrl> droppedUrls;
    QByteArray droppedPng;
    int drags = 0;

    // Saves the picture to disk in both cases, but gives the state a source URL only when fromFile
    // is true. The runner reads answer at the time of the drag, so a test can change it between
    // presses.
    void open(bool fromFile = true) {
        const auto image = solidImage(120, 80, Qt::green);
        image->save(shot);
        state = std::make_unique<AnnotateState>(
            image, fromFile ? std::optional(QUrl::fromLocalFile(shot)) : std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, false, defaults);
        view = std::make_unique<AnnotateDragHandleView>(*state, defaults);
        view->dragRunner = [this](QDrag& drag) {
            ++drags;
            droppedUrls = drag.mimeData()->urls();
            droppedPng = drag.mimeData()->data("image/png");
            return answer;
        };
        settle();
    }
    void settle() const {
        // Lets work queued by an edit begin before the state is looked at. The wait ends on ready
        // and on unavailable alike, so tests check the state or the file themselves.
        QCoreApplication::processEvents();
        waitUntil([this] { return state->dragToAppPreparationState() != Preparation::preparing; });
    }
    // Does not wait for the render, so a test can still observe the preparing state. The padding
    // must differ from the current one to count as an edit.
    void edit(double padding = 10) {
        state->canvasEffects().setPadding(padding);
        QCoreApplication::processEvents();
    }
    void press() {
        // A press alone is enough to start a drag from this view, without any movement.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.get(), &event);
        QCoreApplication::processEvents();
    }
    QString root() const { return AnnotateDragHandleView::dragFallbackRootDirectory(); }
    // Each prepared file has a folder of its own, so the number of folders is the number of files
    // still kept. Links to folders are listed too.
    QStringList folders() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    // The reference for pixel comparisons, rendered afresh from the current state. The state must
    // hold an image.
    QImage exported() const { return *AnnotateExporter::renderFinalImage(*state); }
};

TEST_F(DragHandleTest, AnUnchangedScreenshotDragsItsOwnFile) {
    open();
    EXPECT_EQ(state->dragToAppPreparationState(), Preparation::ready);
    press();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(droppedUrls, QList<QUrl>{QUrl::fromLocalFile(shot)});
    // The original file already shows the picture, so nothing is rendered to disk. The PNG data is
    // offered next to the URL all the same.
    EXPECT_TRUE(folders().isEmpty());
    // Both sides are converted to one format, because a decoded PNG and a fresh render may store
    // equal pixels differently.
    EXPECT_EQ(QImage::fromData(droppedPng).convertToFormat(QImage::Format_ARGB32),
              exported().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(DragHandleTest, AnEditPreparesANamedCopyAndTheNextEditReplacesIt) {
    open();
    QSignalSpy states(state.get(), &AnnotateState::dragToAppPreparationStateChanged);
    edit();
    EXPECT_EQ(state->dragToAppPreparationState(), Preparation::preparing);
    settle();
    EXPECT_EQ(state->dragToAppPreparationState(), Preparation::ready);
    const auto first = view->generatedFallbackFile();
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).fileName(), "shot_annotated.png");
    // Going up two levels from the file must reach the root: root, then a folder named by a UUID,
    // then the named file. fromString gives a null UUID for a name that is not one.
    EXPECT_EQ(QFileInfo(QFileInfo(*first).absolutePath()).dir().absolutePath(), QDir(root()).absolutePath());
    EXPECT_FALSE(QUuid::fromString(QFileInfo(*first).dir().dirName()).isNull());

    edit(30);
    settle();
    const auto second = view->generatedFallbackFile();
    ASSERT_TRUE(second);
    // The new render gets a new folder, so the path differs although the file name stays the same,
    // and the older folder is removed.
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_EQ(folders().size(), 1);

    press();
    EXPECT_EQ(droppedUrls, QList<QUrl>{QUrl::fromLocalFile(*second)});
    EXPECT_EQ(QImage(*second).convertToFormat(QImage::Format_ARGB32),
              exported().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(QImage::fromData(droppedPng).convertToFormat(QImage::Format_ARGB32),
              exported().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(DragHandleTest, APressRightAfterAnEditRendersTheEditedDocument) {
    open();
    edit(40);
    press(); // before the background render ran
    ASSERT_EQ(drags, 1);
    ASSERT_EQ(droppedUrls.size(), 1);
    // Padding is part of the rendered size, so a file from before the edit would have the wrong
    // dimensions.
    EXPECT_EQ(QImage(droppedUrls[0].toLocalFile()).size(), exported().size());
    settle();
    // The background render that the edit had asked for must not leave a second folder behind.
    EXPECT_EQ(folders().size(), 1);
}

TEST_F(DragHandleTest, ACancelledDragRebuildsTheFileAndAnAcceptedOneOutlivesTheView) {
    open();
    edit();
    settle();
    // Copied out as a value, since the view replaces its own path when it rebuilds.
    const auto first = *view->generatedFallbackFile();
    answer = Qt::IgnoreAction;
    QSignalSpy ended(view.get(), &AnnotateDragHandleView::dragEnded);
    press();
    settle();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    // The second argument of dragEnded tells whether the receiver accepted; IgnoreAction counts as
    // a refusal.
    EXPECT_FALSE(ended[0][1].toBool());
    const auto rebuilt = *view->generatedFallbackFile();
    // After a refused drag the file is made again under a new path and the old one is deleted,
    // even though the document has not changed.
    EXPECT_NE(rebuilt, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(rebuilt));

    answer = Qt::CopyAction;
    press();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
    EXPECT_TRUE(ended[1][1].toBool());
    // A later edit replaces the prepared file but leaves the one the receiver took.
    edit(50);
    settle();
    EXPECT_TRUE(QFileInfo::exists(rebuilt));
    const auto later = *view->generatedFallbackFile();
    // Destroying the view deletes the file it still owns, while the accepted one now belongs to
    // the receiver and stays.
    view.reset();
    EXPECT_TRUE(QFileInfo::exists(rebuilt));
    EXPECT_FALSE(QFileInfo::exists(later));
}

TEST_F(DragHandleTest, NamesFormatsAndAnEmptyEditor) {
    EXPECT_EQ(AnnotateDragHandleView::preferredFormatExtension(defaults), "png");
    // The stored name and the extension are not always equal: jpeg becomes jpg, and a format that
    // is not supported here, such as tiff, falls back to png.
    for (const auto& [stored, extension] : std::vector<std::pair<QString, QString>>{
             {"jpeg", "jpg"}, {"webp", "webp"}, {"png", "png"}, {"tiff", "png"}}) {
        defaults.set("screenshot.format", stored);
        EXPECT_EQ(AnnotateDragHandleView::preferredFormatExtension(defaults), extension);
    }
    // Set before open, so that the first render already uses it.
    defaults.set("screenshot.format", QString("jpeg"));
    open(false); // a clipboard image: always rendered
    EXPECT_EQ(state->dragToAppPreparationState(), Preparation::ready);
    ASSERT_TRUE(view->generatedFallbackFile());
    // Without a source file there is no name to build on, so a fixed base name takes its place
    // before the usual suffix.
    EXPECT_EQ(QFileInfo(*view->generatedFallbackFile()).fileName(), "annotated_image_annotated.jpg");

    AnnotateState empty(defaults);
    AnnotateDragHandleView emptyView(empty, defaults);
    int emptyDrags = 0;
    // The comma operator counts the call and then returns the action.
    emptyView.dragRunner = [&](QDrag&) { return ++emptyDrags, Qt::CopyAction; };
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      {});
    QCoreApplication::sendEvent(&emptyView, &event);
    EXPECT_EQ(emptyDrags, 0);
    // No image means there is nothing to prepare, so the state is neither ready nor preparing.
    EXPECT_EQ(empty.dragToAppPreparationState(), Preparation::unavailable);
}

} // namespace

TEST_F(DragHandleTest, TheSweepRemovesLeftoversAndKeepsTheFilesInUse) {
    open();
    edit();
    settle();
    const auto held = view->generatedFallbackFile();
    ASSERT_TRUE(held);
    // What an earlier run left: a prepared folder, a stray file, and a link to a folder outside.
    const QString leftover = QDir(root()).filePath("6E1A2B3C-0000-4000-8000-000000000001");
    writeTestFile(leftover + "/shot_annotated.png", "old");
    writeTestFile(root() + "/stray.tmp", "x");
    const QString outside = home.filePath("outside");
    writeTestFile(outside + "/keep.txt", "keep");
    ASSERT_TRUE(QFile::link(outside, root() + "/linked"));

    AnnotateDragHandleView::removeLeftoverPreparedFiles();
    // The folder of the live view is the one that survives, which shows that the sweep tells files
    // in use from leftovers with the same layout.
    EXPECT_EQ(folders(), QStringList{QFileInfo(*held).dir().dirName()});
    EXPECT_TRUE(QFileInfo::exists(*held));
    EXPECT_FALSE(QFileInfo::exists(root() + "/stray.tmp"));
    // isSymLink looks at the link itself, whereas exists would follow it. The next check makes
    // sure that removing the link did not empty the folder it pointed to.
    EXPECT_FALSE(QFileInfo(root() + "/linked").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));

    // Once the view lets go of its file, the next sweep finds nothing of it either.
    view.reset();
    AnnotateDragHandleView::removeLeftoverPreparedFiles();
    EXPECT_TRUE(folders().isEmpty());
}
