#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"
#include "Features/Annotate/Components/CanvasInteractionBridge.h"
#include "Features/Annotate/Components/UndoIsolatedTextView.h"

class TextEditOverlayTest : public CanvasTest {
protected:
    QWidget host;
    CanvasInteractionBridge bridge;
    std::unique_ptr<AnnotateTextEditOverlay> overlay;

    void SetUp() override {
        CanvasTest::SetUp();
        host.resize(400, 300);
        overlay = std::make_unique<AnnotateTextEditOverlay>(*state, &bridge, &host);
        overlay->setGeometryInputs(1, QRectF(0, 0, 400, 300));
    }
    void TearDown() override { overlay.reset(); }

    QUuid editText(const QString& text, const QRectF& bounds) {
        AnnotationProperties p;
        p.strokeColor = Qt::darkBlue;
        p.fontSize = 20;
        const QUuid id = add(AnnotationItem{QUuid::createUuid(), AnnotationType::Text{text}, bounds, p});
        state->document().setSelectedAnnotationId(id);
        state->textEditing().beginTextEditing(id, true);
        settle();
        return id;
    }
    void type(int key, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, m, text);
        QCoreApplication::sendEvent(overlay->textView(), &event);
        settle();
    }
    QString textOf(const QUuid& id) const {
        const auto item = state->document().annotation(id);
        return item ? item->type.as<AnnotationType::Text>()->text : QString();
    }
};

TEST_F(TextEditOverlayTest, TheEditorSitsOnTheBoxAndFollowsTheZoom) {
    editText("Hi", QRectF(100, 200, 80, 30));
    ASSERT_TRUE(overlay->textView());
    // y up: the box's top (230) lies 70 points below the canvas's top edge.
    EXPECT_EQ(overlay->editorFrame(), QRectF(100, 70, 80, 30));
    EXPECT_EQ(bridge.textEditor, overlay->textView());
    const double size1 = overlay->textView()->font().pointSizeF();
    overlay->setPlacement({0, 0}, 2);
    EXPECT_EQ(overlay->editorFrame(), QRectF(200, 140, 160, 60));
    EXPECT_NEAR(overlay->textView()->font().pointSizeF(), 2 * size1, 0.01);
}

TEST_F(TextEditOverlayTest, NarrowAndFlatBoxesGetTheMinimumFrame) {
    editText("", QRectF(50, 100, 10, 0));
    EXPECT_EQ(overlay->editorFrame().width(), AnnotateTextEditOverlay::minTextFieldWidth);
    EXPECT_EQ(overlay->editorFrame().height(), 1);
    EXPECT_EQ(overlay->editorFrame().left(), 50);
}

TEST_F(TextEditOverlayTest, TypingGoesIntoTheDocumentAndReturnIsALineBreak) {
    const QUuid id = editText("", QRectF(100, 200, 80, 30));
    type(Qt::Key_H, {}, "H");
    type(Qt::Key_I, {}, "i");
    EXPECT_EQ(textOf(id), QStringLiteral("Hi"));
    type(Qt::Key_Return, {}, "\r");
    type(Qt::Key_Tab, {}, "\t");
    EXPECT_EQ(textOf(id), QStringLiteral("Hi\n\t"));
    EXPECT_EQ(state->textEditing().editingTextAnnotationId(), id);
    type(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(state->textEditing().editingTextAnnotationId());
    EXPECT_EQ(textOf(id), QStringLiteral("Hi")) << "the commit trims";
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(TextEditOverlayTest, UndoKeysActOnTheDocument) {
    const QUuid id = editText("Old", QRectF(100, 200, 80, 30));
    type(Qt::Key_X, {}, "x");
    EXPECT_EQ(textOf(id), QStringLiteral("Oldx"));
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(state->textEditing().editingTextAnnotationId());
    EXPECT_EQ(textOf(id), QStringLiteral("Old")) << "the edit closes and is undone as one step";
    state->history().redo();
    EXPECT_EQ(textOf(id), QStringLiteral("Oldx"));
}

TEST_F(TextEditOverlayTest, EscapeKeepsTypedTextAndRemovesOnlyAnEmptyText) {
    const QUuid typed = editText("", QRectF(100, 200, 80, 30));
    type(Qt::Key_A, {}, "a");
    type(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(state->textEditing().editingTextAnnotationId());
    EXPECT_EQ(textOf(typed), QStringLiteral("a"));

    const QUuid spaces = editText(" ", QRectF(100, 100, 80, 30));
    type(Qt::Key_Escape);
    EXPECT_TRUE(state->document().annotation(spaces));

    const QUuid empty = editText("", QRectF(200, 100, 80, 30));
    type(Qt::Key_Escape);
    EXPECT_FALSE(state->document().annotation(empty));
    EXPECT_FALSE(state->document().selectedAnnotationId());
}

TEST_F(TextEditOverlayTest, BubblesShowForBubblePresentationsOnly) {
    AnnotationProperties p;
    p.strokeColor = Qt::white;
    p.fillColor = QColor(200, 0, 0);
    p.fontSize = 20;
    p.textPresentation = TextPresentation::label;
    p.calloutTailTarget = QPointF(120, 150);
    const QUuid id =
        add(AnnotationItem{QUuid::createUuid(), AnnotationType::Text{"Label"}, QRectF(100, 200, 100, 40), p});
    state->textEditing().beginTextEditing(id, true);
    settle();
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    ViewRendering::saveArtifact(image, "text-edit-label");
    EXPECT_GT(image.pixelColor(105, 80).red(), 150);
    EXPECT_LT(image.pixelColor(105, 80).green(), 80) << "the bubble is behind the text";
    // A label has no tail, so the overlay covers only the box.
    EXPECT_EQ(overlay->geometry(), QRect(100, 60, 100, 40));
}
