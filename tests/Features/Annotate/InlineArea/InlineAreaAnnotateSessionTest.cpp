/*
 * Follows an in-place annotate session from selecting an area, through drawing on its crop, to the
 * single result it ends with. Tests feed it pointer positions in desktop coordinates and read back
 * phase, selection and cropped image; display A is red and B is blue, so one pixel tells where a
 * crop came from. Desktop y runs down from the top, screen y up from the bottom, and on this
 * 800-point-high desktop each is 800 minus the other. Hidden cursors, results and element requests
 * land in fixture members, which sessions made in one test share.
 */
#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Shared/Models/AnnotateSettings.h"

TEST_F(InlineAreaSessionTest, ConvertsBetweenScreenAndDesktopCoordinates) {
    auto s = makeSession();
    EXPECT_EQ(s->desktopFrameRect(), QRectF(0, 0, 1800, 800));
    // B covers screen y 200 to 800, so its top is level with the desktop's top: 800 - (200 + 600)
    // = 0. The 200 points under it belong to the desktop but to no display.
    EXPECT_EQ(s->displays()[1].localFrame, QRectF(1000, 0, 800, 600));
    EXPECT_EQ(s->screenRect(QRectF(1000, 0, 800, 600)), frameB);
    // Points flip about the desktop height, 800 - 20 = 780, and the next line checks that the way
    // back gives the same point.
    EXPECT_EQ(s->screenPoint(QPointF(10, 20)), QPointF(10, 780));
    EXPECT_EQ(s->localDesktopPoint(QPointF(10, 780)), QPointF(10, 20));
    // Having no displays is accepted input and yields an empty rectangle.
    EXPECT_EQ(InlineAreaAnnotateSession::desktopFrame({}), QRectF());
    // A monitor to the left of and below the primary one moves the desktop origin.
    EXPECT_EQ(InlineAreaAnnotateSession::desktopFrame({frameA, QRectF(-500, -300, 500, 400)}),
              QRectF(-500, -300, 1500, 1100));
}

TEST_F(InlineAreaSessionTest, DragSelectionsAboveFivePointsStartAnnotatingTheirCrop) {
    auto s = makeSession();
    drag(*s, {100, 100}, {106, 106});
    ASSERT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    // A drag from 100 to 106 through the helper selects 6 points, the smallest whole size
    // accepted. Calling beginSelection and updateSelection directly counts both end pixels
    // instead, as the clamping test shows.
    EXPECT_EQ(s->selectionRect(), QRectF(100, 100, 6, 6));
    ASSERT_TRUE(s->state().sourceImage());
    EXPECT_EQ(s->state().sourceImage()->deviceIndependentSize(), QSizeF(6, 6));
    // Red proves that the crop was taken from A's frozen picture.
    EXPECT_EQ(s->state().sourceImage()->pixelColor(3, 3), QColor(Qt::red));
    EXPECT_TRUE(hiddenCursors.isEmpty()); // the system cursor is back while drawing

    auto thin = makeSession();
    // One side of exactly 5 points is enough to reject a drag, even with 200 points on the other.
    drag(*thin, {100, 100}, {105, 300});
    EXPECT_EQ(thin->phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_EQ(thin->selectionRect(), std::nullopt);
    EXPECT_FALSE(thin->isDraggingSelection());
    // Hovering resumes at the release point: the display under it is highlighted.
    EXPECT_EQ(thin->hoverHighlightRect(), QRectF(0, 0, 1000, 800));
}

TEST_F(InlineAreaSessionTest, DragsAreClampedToTheDesktopFrame) {
    auto s = makeSession();
    // The rectangle keeps its size (both end pixels in) and is moved back inside the desktop frame.
    s->beginSelection({1700, 700});
    s->updateSelection({2500, 1400});
    // The size is 2500 - 1700 + 1 = 801 by 1400 - 700 + 1 = 701. Moving that back inside the frame
    // puts its left edge at 1800 - 801 = 999 and its top at 800 - 701 = 99, so the anchor corner
    // does not stay at 1700, 700.
    EXPECT_EQ(s->selectionRect(), QRectF(999, 99, 801, 701));
    s->updateSelection({-50, -80});
    // Measured from the original anchor again, not from the clamped rectangle: 1700 + 50 + 1 =
    // 1751 and 700 + 80 + 1 = 781.
    EXPECT_EQ(s->selectionRect(), QRectF(0, 0, 1751, 781));
    s->endSelection({1700, 700}); // one pixel: too small, discarded
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_EQ(s->selectionRect(), std::nullopt);

    // An empty side grows to 1 point and a side longer than the desktop is cut to it, 5000 to 800,
    // which forces the top to 0.
    EXPECT_EQ(s->clampedSelectionRect(QRectF(-10, 50, 0, 5000)), QRectF(0, 0, 1, 800));
    // A negative width is normalised first: 1900 - 200 gives a left edge of 1700 and a right edge
    // of 1900, which is then shifted left by 100 to end at 1800.
    EXPECT_EQ(s->clampedSelectionPreview(QRectF(1900, 10, -200, 100)), QRectF(1600, 10, 200, 100));
}

// From the first pixel of the desktop to its last, either way: all of it.
TEST_F(InlineAreaSessionTest, ACornerToCornerDragSelectsTheWholeDesktop) {
    // Without the extra end pixel the result would be 1799 by 799 and the last row and column
    // could not be selected. The second pair drags backwards and must give the same rectangle.
    for (const auto& [from, to] :
         {std::pair{QPointF(0, 0), QPointF(1799, 799)}, {QPointF(1799, 799), QPointF(0, 0)}}) {
        auto s = makeSession();
        s->beginSelection(from);
        s->updateSelection(to);
        EXPECT_EQ(s->selectionRect(), QRectF(0, 0, 1800, 800));
    }
}

TEST_F(InlineAreaSessionTest, ASelectionOverTwoDisplaysCropsBothAndPlacesControlsOnTheLargerShare) {
    auto s = makeSession();
    drag(*s, {900, 100}, {1300, 300}); // 100 points on A, 300 on B
    ASSERT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    const QImage image = *s->state().sourceImage();
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(400, 200));
    // Image x 50 is desktop x 950, on A, and image x 350 is 1250, on B; the seam lies at image x
    // 100.
    EXPECT_EQ(image.pixelColor(50, 100), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(350, 100), QColor(Qt::blue));

    EXPECT_EQ(s->controlDisplayID(QRectF(900, 100, 400, 200)), B);
    EXPECT_EQ(s->controlDisplayID(QRectF(900, 100, 200, 200)), A); // a tie: the earlier display
    EXPECT_EQ(s->controlDisplayID(QRectF(1100, 700, 50, 50)), A);  // under B, on no display
    QHash<quint32, QRectF> frames{{A, frameA}, {B, frameB}};
    // This static form takes screen rectangles. B wins with 300 points of the width against 100,
    // although the fallback passed last is A.
    EXPECT_EQ(InlineAreaAnnotateSession::primaryDisplayID(QRectF(900, 500, 400, 200), frames, A), B);
    // The rectangle touches neither frame, so the fallback display is returned.
    EXPECT_EQ(InlineAreaAnnotateSession::primaryDisplayID(QRectF(5000, 0, 10, 10), frames, B), B);
}

TEST_F(InlineAreaSessionTest, AFailedCropKeepsSelectingAndIsLogged) {
    auto s = makeSession();
    // Invalidated before the drag, so the selection itself is valid and the crop is the step that
    // fails.
    frozen->invalidate();
    drag(*s, {100, 100}, {300, 300});
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_FALSE(logger.entriesWithPrefix(QStringLiteral("Inline area annotate crop failed")).empty());
}

TEST_F(InlineAreaSessionTest, AClickTakesTheHoveredWindowOrTheDisplay) {
    WindowSelectionSnapshot windows;
    WindowSelectionCandidate window;
    window.target.windowID = 7;
    window.target.frame = QRectF(100, 300, 400, 300); // screen: desktop (100, 200, 400, 300)
    windows.orderedCandidates.push_back(window);

    auto s = makeSession(windows);
    // Desktop (200, 300) lies inside the window's desktop frame, so the window takes precedence
    // over display A around it.
    s->updatePointer({200, 300});
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(100, 200, 400, 300));
    // No window is here, so the highlight falls back to the whole of display B.
    s->updatePointer({1200, 100});
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(1000, 0, 800, 600));
    EXPECT_EQ(s->pointerDisplayID(), B);
    s->selectHoveredTarget();
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    EXPECT_EQ(s->selectionRect(), QRectF(1000, 0, 800, 600));
    // Once a target is chosen the hover highlight must go, or it would remain over the drawing.
    EXPECT_EQ(s->hoverHighlightRect(), std::nullopt);

    // Set before the next session is made. With detection off, the same windows and the same
    // pointer position highlight display A instead.
    defaults.set(QStringLiteral("screenshot.autoDetectWindowUnderCursor"), false);
    auto noWindows = makeSession(windows);
    noWindows->updatePointer({200, 300});
    EXPECT_EQ(noWindows->hoverHighlightRect(), QRectF(0, 0, 1000, 800));

    auto nothing = makeSession();
    // A new session may already hover over something at the mouse position, so the hover is
    // cleared to leave the click without a target.
    nothing->clearHover();
    nothing->selectHoveredTarget();
    EXPECT_EQ(nothing->phase(), InlineAreaAnnotatePhase::selecting);
}

TEST_F(InlineAreaSessionTest, CompletesOnceWithTheFirstResult) {
    auto s = makeSession();
    // Three ways of ending follow one another, and the first decides. The later two must neither
    // add a result nor close again.
    s->complete(CaptureResult::copiedToClipboard(), true);
    s->cancel();
    s->windowDidClose();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind(), CaptureResult::Kind::copiedToClipboard);
    EXPECT_EQ(closeCount, 1);
    EXPECT_TRUE(hiddenCursors.isEmpty());
    // Completion also releases the frozen pictures, so nothing may be cropped from them
    // afterwards.
    EXPECT_TRUE(frozen->allSnapshots().isEmpty());
    // After completion the keys reach nothing.
    EXPECT_FALSE(s->handleKeyEvent(KeyEvent{KeyEvent::Type::keyDown, 53, 0, {}, false},
                                   InlineAreaKeySource::local, false, true));
}

TEST_F(InlineAreaSessionTest, ReturningToSelectingHidesTheCursorAndTheNextSelectionStartsAfresh) {
    auto s = makeSession();
    EXPECT_EQ(hiddenCursors, (QSet<quint32>{A, B}));
    s->setPointerOverChrome(true);
    EXPECT_TRUE(hiddenCursors.isEmpty()); // the mode bar is used with the normal cursor
    drag(*s, {100, 100}, {300, 300});
    // Starting a selection resets the flag; if it stayed set, the cursor would not be hidden on
    // the return to selecting.
    EXPECT_FALSE(s->isPointerOverChrome());
    s->handleRightMouseDown(); // no annotations: back to selecting
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_EQ(hiddenCursors, (QSet<quint32>{A, B}));
    EXPECT_EQ(s->selectionPointerLocation(), QPointF(500, 400)); // seeded from the mouse
    // The second selection is on B and has another size, so a crop left over from the first would
    // show up as red or as 200 by 200.
    drag(*s, {1100, 100}, {1200, 150});
    EXPECT_EQ(s->state().sourceImage()->deviceIndependentSize(), QSizeF(100, 50));
    EXPECT_EQ(s->state().sourceImage()->pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(results.empty());
}

TEST_F(InlineAreaSessionTest, TheDrawingStartsWithTheRememberedInPlaceTool) {
    defaults.set(AnnotateSettings::rememberLastTool.name(), true);
    auto s = makeSession();
    // The tools are activated before the drag, because the choice is read when drawing starts. The
    // later spotlight must not replace the arrow as the remembered tool.
    s->state().activateTool(AnnotationToolType::arrow);
    s->state().activateTool(AnnotationToolType::spotlight); // not an in-place tool: not remembered
    drag(*s, {100, 100}, {300, 300});
    EXPECT_EQ(s->state().toolStyle().selectedTool(), AnnotationToolType::arrow);

    defaults.set(AnnotateSettings::rememberLastTool.name(), false);
    auto fresh = makeSession();
    drag(*fresh, {100, 100}, {300, 300});
    // With remembering off, the arrow stored earlier is ignored and drawing starts with the
    // selection tool.
    EXPECT_EQ(fresh->state().toolStyle().selectedTool(), AnnotationToolType::selection);
}

TEST_F(InlineAreaSessionTest, ResizeKeepsAnnotationsOnTheScreenAndMoveCarriesThem) {
    auto s = makeSession();
    drag(*s, {100, 100}, {300, 300});
    AnnotationProperties p;
    p.strokeColor = Qt::green;
    // Document points grow upward from the image's bottom edge.
    s->state().saveState();
    s->state().document().addAnnotation(
        {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(20, 30, 40, 40), p});

    // Grow the selection 50 points to the left and 20 upward: the drawing stays put on screen.
    s->resizeSelection(QRectF(50, 80, 250, 220), QRectF(100, 100, 200, 200));
    EXPECT_EQ(s->selectionRect(), QRectF(50, 80, 250, 220));
    // The left edge moved from 100 to 50, so x becomes 20 + 50 = 70. The bottom edge is still at
    // 300 and document y counts from there, so y stays 30 although the top moved.
    EXPECT_EQ(s->state().document().annotations()[0].bounds, QRectF(70, 30, 40, 40));
    // Shrinking to 5 points is ignored.
    s->resizeSelection(QRectF(50, 80, 5, 220), QRectF(50, 80, 250, 220));
    EXPECT_EQ(s->selectionRect(), QRectF(50, 80, 250, 220));

    s->moveSelection(QRectF(1100, 100, 250, 220));
    EXPECT_EQ(s->selectionRect(), QRectF(1100, 100, 250, 220));
    // A move leaves document coordinates alone, which is what makes the drawing travel with the
    // selection. The picture beneath is cropped anew, now from B.
    EXPECT_EQ(s->state().document().annotations()[0].bounds, QRectF(70, 30, 40, 40));
    EXPECT_EQ(s->state().sourceImage()->pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(InlineAreaSessionTest, ElementDetectionFollowsTheServiceAndFallsBackToTheWindow) {
    WindowSelectionSnapshot windows;
    WindowSelectionCandidate other, own;
    other.target = {7, QRectF(100, 300, 400, 300), A, {}, {}, 4242};
    // This window carries the test's own process ID, the mark by which the session recognises its
    // own windows.
    own.target = {8, QRectF(600, 300, 200, 200), A, {}, {}, qint32(QCoreApplication::applicationPid())};
    windows.orderedCandidates = {other, own};
    auto s = makeSession(windows);
    s->toggleDetectionMode();
    EXPECT_EQ(s->detectionMode(), InlineAreaDetectionMode::element);
    EXPECT_FALSE(logger.entries(QStringLiteral("Inline area detection mode toggled")).empty());
    ASSERT_TRUE(elementReceiver);
    // Drops whatever the toggle itself asked, so that the count below belongs to the pointer move
    // alone.
    elementRequests.clear();
    s->updatePointer({200, 300}); // screen (200, 500)
    ASSERT_EQ(elementRequests.size(), 1u);
    EXPECT_EQ(elementRequests[0].first, QPointF(200, 500));
    EXPECT_EQ(elementRequests[0].second, 4242);
    elementReceiver(QRectF(150, 450, 100, 50));
    // The service answers in screen coordinates: 800 - (450 + 50) = 300 is the top of the element
    // on the desktop.
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(150, 300, 100, 50));
    elementReceiver(std::nullopt); // nothing detected: the window
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(100, 200, 400, 300));
    // Our own windows are never asked about.
    s->updatePointer({650, 400});
    EXPECT_EQ(elementRequests.size(), 1u);
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(600, 300, 200, 200));
}
