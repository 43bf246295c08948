/*
 * Drives the export overlay through a VideoEditorState and reads it back by geometry,
 * accessibility text, rendered pixels and keyboard focus. Each test builds a Window, changes the
 * exporting flag, progress or message on the state, and expects the overlay to have followed by
 * the next statement. The window is shown first, because a child widget counts as visible only
 * inside a shown parent. The keyboard tests also wait for a window to become active before they
 * check focus.
 */
#include "Features/VideoEditor/Components/Export/ExportProgressOverlay.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/ViewRendering.h"

#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Member order matters. The overlay is created after both bars, so Qt stacks it above them. On
// destruction root goes before state and deletes its children, so the overlay never outlives the
// state it was given.
struct Window {
    Opened opened;
    std::unique_ptr<VideoEditorState> state = opened.open(opened.movie);
    QWidget root;
    QWidget* toolbar = new QWidget(&root);
    QWidget* bottomBar = new QWidget(&root);
    ExportProgressOverlay* overlay = new ExportProgressOverlay(*state, &root);

    // No layout is involved: at 900 × 600 the toolbar takes rows 0 to 43 and the bottom bar rows
    // 544 to 599. The pixel probes at heights 5 and 590 rely on that.
    explicit Window(QSize size = {900, 600}) {
        root.resize(size);
        toolbar->setGeometry(0, 0, size.width(), 44);
        bottomBar->setGeometry(0, size.height() - 56, size.width(), 56);
        toolbar->setAutoFillBackground(true);
        bottomBar->setAutoFillBackground(true);
        root.show();
    }
};

// The share of the bar's row in `image` that is lit like the fill rather than the grey track.
double filledShare(const QImage& image, const QRectF& track, const QColor& accent) {
    // The track's logical coordinates serve directly as pixel indexes, so the image must have a
    // device pixel ratio of 1.
    const int y = qRound(track.center().y());
    int filled = 0, total = 0;
    // Four pixels at each end are left out, which keeps the track's edges out of the count. At
    // 0.426 a 232 wide track is filled for about 98.8 pixels, so roughly 95 of 224 samples match,
    // or 0.42, well inside the caller's tolerance of 0.04.
    for (int x = qCeil(track.left() + 4); x < qFloor(track.right() - 4); ++x, ++total) {
        const QColor c = image.pixelColor(x, y);
        // The distance adds up the three channels, so it runs from 0 for the accent itself to 765.
        // The limit of 90 below leaves room for small blending differences.
        const int d = std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                      std::abs(c.blue() - accent.blue());
        if (d < 90)
            ++filled;
    }
    return total ? double(filled) / total : 0;
}

} // namespace

TEST(ExportProgressOverlay, ShowsExactlyWhileExportingAndCoversToolbarAndBottomBar) {
    ViewRendering::ScopedTestPalette palette;
    Window w;
    EXPECT_FALSE(w.overlay->isVisible());
    w.state->setExporting(true);
    ASSERT_TRUE(w.overlay->isVisible());
    EXPECT_EQ(w.overlay->geometry(), w.root.rect());
    // Drawn over both bars: their pixels are dimmed by the overlay.
    const QImage image = ViewRendering::grab(w.root);
    const QColor window = w.root.palette().color(QPalette::Window);
    for (const QPoint at : {QPoint(5, 5), QPoint(5, 590)}) {
        const QColor c = image.pixelColor(at);
        EXPECT_LT(c.red(), window.red() / 2) << at.x() << "," << at.y();
    }
    // A click on the bottom bar's place goes nowhere under the overlay.
    EXPECT_EQ(w.root.childAt(5, 590), w.overlay);
    w.state->setExporting(false);
    EXPECT_FALSE(w.overlay->isVisible());
}

// The percent is cut, not rounded: 0.426 reads 42%, not 43%. The text keeps a progress below zero
// as it is, while the bar clamps it, so -0.5 reads -50% over an empty bar.
TEST(ExportProgressOverlay, ReadsThePercentAndFillsTheBarByTheFraction) {
    struct Case {
        float progress;
        QString text;
        double share;
    } cases[] = {{0.426f, "42%", 0.426}, {1.0f, "100%", 1.0}, {0.0f, "0%", 0.0}, {-0.5f, "-50%", 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportProgressOverlay::percentText(c.progress), c.text) << c.progress;
    // NaN needs its own answer, since converting it to an integer is undefined in C++.
    EXPECT_EQ(ExportProgressOverlay::percentText(std::numeric_limits<float>::quiet_NaN()), "0%");

    ViewRendering::ScopedTestPalette palette;
    // Light has to run first: the dark palette is set for the whole application and is not put
    // back inside the loop.
    for (const bool dark : {false, true}) {
        if (dark)
            QGuiApplication::setPalette(ViewRendering::darkTestPalette());
        Window w;
        w.state->setExporting(true);
        w.state->setExportStatusMessage(QStringLiteral("Applying effects..."));
        EXPECT_EQ(w.overlay->accessibleName(), QStringLiteral("Exporting Video"));
        // One window takes all the values in turn, so the bar must also shrink, from full at 1.0
        // to empty at 0.0.
        for (const auto& c : cases) {
            w.state->setExportProgress(c.progress);
            EXPECT_EQ(w.overlay->accessibleDescription(), c.text) << "its progress is heard";
            const QRectF track = w.overlay->barTrackRect();
            EXPECT_DOUBLE_EQ(track.width(), 232);
            // The width is checked exactly here and the painted pixels more loosely below, so a
            // right width painted in the wrong place or colour still fails.
            EXPECT_NEAR(w.overlay->fillWidth(), 232 * c.share, 1e-3) << c.progress;
            const QImage image = ViewRendering::grab(*w.overlay);
            EXPECT_NEAR(filledShare(image, track, PlatformColors::accent(w.overlay->palette())), c.share,
                        0.04)
                << c.progress << (dark ? " dark" : " light");
            if (c.progress == 0.426f)
                ViewRendering::saveArtifact(image, dark ? "export-progress-overlay-dark"
                                                        : "export-progress-overlay-light");
        }
    }
}

TEST(ExportProgressOverlay, KeepsTheCardAt280OnAnyWindowSize) {
    for (const QSize size : {QSize(400, 300), QSize(1200, 800), QSize(2560, 1440)}) {
        Window w(size);
        w.state->setExporting(true);
        // An empty status message must not change the card's width or move it off centre.
        w.state->setExportStatusMessage(QString());
        const QRectF card = w.overlay->cardRect();
        EXPECT_DOUBLE_EQ(card.width(), 280) << size.width();
        EXPECT_NEAR(card.center().x(), size.width() / 2.0, 0.5);
        EXPECT_NEAR(card.center().y(), size.height() / 2.0, 0.5);
        // The dimming follows a window that grows while the overlay is up.
        w.root.resize(size + QSize(100, 50));
        EXPECT_EQ(w.overlay->geometry(), w.root.rect());
        EXPECT_DOUBLE_EQ(w.overlay->cardRect().width(), 280);
    }
}

TEST(ExportProgressOverlay, CancelAndEscapeAskToStopAndTheKeyboardStaysOnTheCard) {
    Window w;
    auto* under = new QPushButton(QStringLiteral("Under"), &w.root);
    under->setGeometry(10, 60, 80, 30);
    under->show();
    // The Z shortcut belongs to the window, so it would fire from a focused child unless the
    // overlay holds the key back. Its counter shows whether keys leak to the editor.
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Z), &w.root);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    int requests = 0;
    QObject::connect(w.overlay, &ExportProgressOverlay::cancelRequested, [&] { ++requests; });
    QApplication::setActiveWindow(&w.root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
    w.state->setExporting(true);
    QPushButton* cancel = w.overlay->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(w.overlay->cardRect().contains(QRectF(cancel->geometry())));
    EXPECT_TRUE(cancel->hasFocus());

    // Each key goes to whatever has focus at that moment. If Tab escaped to the button underneath,
    // the Z after it would be sent there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    EXPECT_TRUE(cancel->hasFocus());
    EXPECT_EQ(shortcuts, 0);
    // Asking to stop does not end the export: the state still says exporting, so Space and a click
    // each add one more request.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(requests, 1);
    QTest::keyClick(cancel, Qt::Key_Space);
    EXPECT_EQ(requests, 2);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(requests, 3);

    // Without a way to stop, the card has no button and Escape does nothing.
    w.state->setExporting(false);
    w.overlay->setCancellable(false);
    w.state->setExporting(true);
    EXPECT_FALSE(cancel->isVisible());
    // With the button hidden there may be no focus widget at all, and then the overlay itself
    // receives the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.overlay, Qt::Key_Escape);
    EXPECT_EQ(requests, 3);
    EXPECT_FALSE(under->hasFocus());
}

// An export that starts and ends while another window is active (the save panel closing, an offer
// in front) gives the editor's keyboard back to the control that had it, not to the hidden card.
TEST(ExportProgressOverlay, TheKeyboardComesBackToItsControlThoughAnotherWindowWasActive) {
    Window w;
    auto* under = new QPushButton(QStringLiteral("Under"), &w.root);
    under->setGeometry(10, 60, 80, 30);
    under->show();
    QApplication::setActiveWindow(&w.root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
    // Qt remembers a focus widget for each window, even an inactive one. This makes the button the
    // one to return to.
    under->setFocus();
    QWidget other;
    auto* field = new QPushButton(QStringLiteral("Other"), &other);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    // Both rounds start with the other window active, which is why the loop body ends by
    // activating it again.
    for (const bool backFirst : {false, true}) {
        SCOPED_TRACE(backFirst ? "the editor active again before the end" : "the other window still active");
        w.state->setExporting(true);
        // Asked of the root, not of QApplication, whose focus widget is in the active window and
        // so says nothing about the editor here.
        EXPECT_NE(w.root.focusWidget(), under) << "the card holds the editor's keyboard";
        if (backFirst) {
            QApplication::setActiveWindow(&w.root);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
        }
        w.state->setExporting(false);
        EXPECT_EQ(w.root.focusWidget(), under);
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
}
