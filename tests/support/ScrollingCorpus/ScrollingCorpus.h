#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Tall pages drawn offscreen from a seed and scrolled through a viewport by known steps: the
// frames a scrolling capture would see, each with its true position, and the tall image they
// should stitch into. Nothing is stored; the same spec draws the same pixels.
namespace ScrollingCorpus {

enum class PageClass {
    denseText,
    sparseText,
    code,
    table,
    chat,
    noise,
    darkMode,
    stickyHeaderFooter,
    fixedSidebar,
    blankEnd,
    scrollBarThumb, // a thumb in the frame's right edge that moves with the offset
    latePicture,    // a picture that pops in over its placeholder from the fourth frame
    blinkingCaret,  // a caret in the text, shown on every second frame
    spinner,        // a spinner at a fixed place on screen, turning every frame
    stickyLater,    // a bar under a banner that scrolls with the page, then stays at the top
    // A terminal or log: one text on every row, only a running number differs, stepped by whole rows.
    numberedLines,
    // The same under a sticky header, with a narrow column that varies from row to row.
    numberedColumn,
};

enum class Motion {
    smallSteps,
    largeSteps,
    variableSteps,
    tooFast,
    pauses,
    scrollUpFirst,
    smoothScroll,   // eased: each frame lands short of the step the scroll input asked for
    sidewaysJitter, // the page also moves 1-3 px sideways every frame
    scrollUpMidway, // down for half the frames, then back up
    bounceAtEnd,    // past the last step by a few rows, then springing back to it
};

// What the caller tells the stitcher about each step: nothing, or the true step times a factor.
struct ExpectedStep {
    bool given = false;
    double factor = 1.0;
    bool hint = true;
};

struct SequenceSpec {
    std::uint32_t seed = 1;
    PageClass page = PageClass::denseText;
    Motion motion = Motion::smallSteps;
    int width = 480; // device pixels
    int height = 400;
    int scale = 1;
    int frameCount = 10;
    bool noise = false; // ±1 on every channel of every frame
    ExpectedStep expected{};
};

struct Frame {
    QImage image;
    int offset = 0;         // first content row of the page shown in the viewport
    int intendedOffset = 0; // where the scroll input believes the page is (differs when eased)
};

struct Sequence {
    SequenceSpec spec;
    int headerHeight = 0;
    int footerHeight = 0;
    int viewportHeight = 0; // content rows between header and footer
    std::vector<Frame> frames;
    QImage header;     // the static rows above the viewport (may be empty)
    QImage footer;     // and below it
    QImage content;    // the whole page between them, sidebar included
    QImage lateHeader; // the bar that turns sticky once scrolled to (stickyLater), else null

    // The tall image of the page from `firstOffset` to `lastOffset` + the viewport, with the header
    // above and the footer below.
    QImage groundTruth(int firstOffset, int lastOffset) const;
    // The expected step the caller passes for a frame at `offset` after one accepted at `from`.
    std::optional<int> expectedStep(int from, int offset) const;
    // The same from the scroll input's point of view, which differs from the truth when eased.
    std::optional<int> expectedStep(const Frame& from, const Frame& frame) const;
    // Whether the page moves in time or sideways (no exact tall image then).
    bool animated() const;
    int rowPitch = 0; // the rows of a numbered page, 0 for the others
};

Sequence makeSequence(const SequenceSpec& spec);
// The row pitch of a numbered page at a scale.
int numberedRowPitch(int scale);

QString name(PageClass page);
QString name(Motion motion);
std::vector<PageClass> allPageClasses();
std::vector<Motion> allMotions();

} // namespace ScrollingCorpus
