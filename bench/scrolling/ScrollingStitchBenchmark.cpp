// Replays the generated page corpus through the stitcher and prints, per page class and per frame
// size, how its appends came out against the true displacements, how its pieces did (bands, shift
// estimate, search against an exhaustive one) and where the append time goes; `--json` writes the
// totals. `--peak-memory` stitches a 2880-pixel-wide page to the height limit and prints the peak
// resident size (run as a child, so the corpus does not count); `--no-peak-memory` leaves that out.
#include "Services/Capture/ScrollingCapture/ScrollingCaptureEndRule.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureExactRows.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"
#include "StitchPhases.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

using namespace ScrollingCorpus;
using Kind = ScrollingCaptureStitchOutcome::Kind;
using Stitcher = ScrollingCaptureStitcher;

namespace {

constexpr int kHeightLimit = 32768;
bool listWrong = false; // `--list-wrong`: print each wrong append with its sequence
bool trace = false;     // `--trace`: print how every frame was judged

struct Tally {
    int sequences = 0;
    int frames = 0;
    int correct = 0;
    int wrongAppends = 0;
    int falseFailures = 0;
    int falseDuplicates = 0;
    // Sessions the end rule ended before the page's farthest frame while a frame after the end
    // could still have been placed against the last one taken, or ended as the page's end while
    // the page went on.
    int prematureEnds = 0;
    // Sessions whose tall image stops short of the page's farthest frame, however they ended:
    // ended by the rule where no later frame could be placed, or run to their last frame with
    // the last steps refused.
    int shortSessions = 0;
    // Of those, the ones where some frame after the last one taken could be placed against it.
    int shortProvable = 0;
    // Of those, the ones where every frame after the last one taken shows its screen again (a
    // view blank where the page moved, rows of one text stepped by whole rows).
    int shortUnchanged = 0;
    // Sessions the end rule ended before their last frame: as the page's end, or as a page that
    // cannot be followed.
    int ruledEnds = 0;
    int ruledFailures = 0;
    int exactEligible = 0;
    int exactSequences = 0;
    // Bands: rows the stored header and footer are off from the page's, summed per sequence.
    int bandErrorRows = 0;
    int bandErrorSequences = 0;
    // Shift estimate, over the frames that moved.
    int estimateAsked = 0;
    int estimateGiven = 0;
    int estimateWithin2 = 0;
    double estimateErrorSum = 0;
    // The search against the exhaustive best over every displacement, on the appended frames.
    int searchCompared = 0;
    int exhaustiveIsTruth = 0;
    int searchMatchesExhaustive = 0;
    std::vector<double> appendMs;
    std::vector<double> appendCpuMs;
    std::vector<double> previewImageMs;
    std::vector<double> mergedImageMs;
    Phases phases;

    void add(const Tally& o) {
        sequences += o.sequences;
        frames += o.frames;
        correct += o.correct;
        wrongAppends += o.wrongAppends;
        falseFailures += o.falseFailures;
        falseDuplicates += o.falseDuplicates;
        prematureEnds += o.prematureEnds;
        shortSessions += o.shortSessions;
        shortProvable += o.shortProvable;
        shortUnchanged += o.shortUnchanged;
        ruledEnds += o.ruledEnds;
        ruledFailures += o.ruledFailures;
        exactEligible += o.exactEligible;
        exactSequences += o.exactSequences;
        bandErrorRows += o.bandErrorRows;
        bandErrorSequences += o.bandErrorSequences;
        estimateAsked += o.estimateAsked;
        estimateGiven += o.estimateGiven;
        estimateWithin2 += o.estimateWithin2;
        estimateErrorSum += o.estimateErrorSum;
        searchCompared += o.searchCompared;
        exhaustiveIsTruth += o.exhaustiveIsTruth;
        searchMatchesExhaustive += o.searchMatchesExhaustive;
        appendMs.insert(appendMs.end(), o.appendMs.begin(), o.appendMs.end());
        appendCpuMs.insert(appendCpuMs.end(), o.appendCpuMs.begin(), o.appendCpuMs.end());
        previewImageMs.insert(previewImageMs.end(), o.previewImageMs.begin(), o.previewImageMs.end());
        mergedImageMs.insert(mergedImageMs.end(), o.mergedImageMs.begin(), o.mergedImageMs.end());
        phases.add(o.phases);
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

bool same(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// The processor time of every thread of the process: on a loaded machine the wall clock also
// counts the time other processes held the two cores.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ratio(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 0;
}

// Whether the step from `from` to `to` can be proven from the page at all: the two views of the
// still page (without what moves on it, noise or rocking) match at that shift on every row, with
// an overlap as long as the stitcher keeps and detail in it, and at no other shift within reach
// (where they do, the page repeats and no pixel tells which shift it took).
bool provableStep(const Sequence& sequence, const Frame& from, const Frame& to, int truth) {
    const int viewport = sequence.viewportHeight;
    if (truth <= 0 || truth >= viewport)
        return false;
    const QImage& page = sequence.content;
    const auto view = [&](int offset) {
        return RasterImage::fromImage(page.copy(0, offset, page.width(), viewport));
    };
    const auto previous = view(from.offset);
    const auto current = view(to.offset);
    if (!previous || !current)
        return false;
    const ScrollingCaptureExactRows rows(*previous, *current, {}, false);
    const int reach = viewport - (viewport < 128 ? std::max(16, viewport / 4) : std::max(32, viewport / 8));
    if (truth > reach)
        return false;
    const auto direction = sequence.spec.motion == Motion::scrollUpFirst
                               ? ScrollingCaptureMergeDirection::appendFromTop
                               : ScrollingCaptureMergeDirection::appendFromBottom;
    const auto shifts = rows.exactShifts(direction, reach, 2);
    return shifts.size() == 1 && shifts.front() == truth;
}

// Whether two frames show the same screen, up to the noise of ±1 a channel that noisy frames carry.
bool sameScreen(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 2 || std::abs(qGreen(p[col]) - qGreen(q[col])) > 2 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 2)
                return false;
    }
    return true;
}

// The displacement with the lowest band difference of all, however far from any hint.
int exhaustiveBest(const RasterImage& previous, const RasterImage& current,
                   ScrollingCaptureMergeDirection direction, const Stitcher::Bands& bands) {
    int best = 0;
    double bestScore = 1e9;
    const int content = previous.height - bands.header - bands.footer;
    for (int d = 1; d < content; ++d)
        if (const auto m = Stitcher::overlapMetrics(previous, current, direction, d, bands);
            m && m->pixelScore < bestScore) {
            bestScore = m->pixelScore;
            best = d;
        }
    return best;
}

Tally replay(const Sequence& sequence, bool details) {
    Tally t;
    t.sequences = 1;
    Stitcher stitcher(360);
    stitcher.start(sequence.frames.front().image);
    const Frame* lastFrame = &sequence.frames.front();
    const int first = lastFrame->offset;
    // The way the page travels: up first reads the offsets backwards.
    const int sign = sequence.spec.motion == Motion::scrollUpFirst ? -1 : 1;
    const Stitcher::Bands truthBands{sequence.headerHeight, sequence.footerHeight, 0, 0};
    const int provable = sequence.viewportHeight * 80 / 100; // beyond it the overlap is too small to prove
    const bool settled = sequence.spec.motion == Motion::smoothScroll;
    QString trail; // each frame's outcome, for the premature ends listed
    // The session's own end rule decides after each frame whether it goes on; a frame of a pause
    // follows no scroll input.
    ScrollingCaptureEndRule rule;
    std::optional<size_t> stoppedAt; // the frame at which the end rule ended the session
    bool stoppedAsEnd = false;
    for (size_t i = 1; i < sequence.frames.size(); ++i) {
        const Frame& frame = sequence.frames[i];
        const bool newInput = frame.intendedOffset != sequence.frames[i - 1].intendedOffset;
        const int truth = (frame.offset - lastFrame->offset) * sign;
        std::optional<RasterImage> previous, current;
        if (details && truth > 0) {
            previous = RasterImage::fromImage(lastFrame->image);
            current = RasterImage::fromImage(frame.image);
            ++t.estimateAsked;
            if (const auto v = stitcher.estimateVisionAlignment(*previous, *current, truthBands)) {
                ++t.estimateGiven;
                const int error = std::abs(v->deltaPixels - truth);
                t.estimateErrorSum += error;
                t.estimateWithin2 += error <= 2;
            }
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuMs();
        const auto update =
            stitcher.append(frame.image, {.maxOutputHeight = kHeightLimit,
                                          .expectedSignedDelta = sequence.expectedStep(*lastFrame, frame),
                                          .allowsSettledPartialStep = settled,
                                          .expectedDeltaIsHint = sequence.spec.expected.hint});
        t.appendMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        t.appendCpuMs.push_back(processCpuMs() - cpuBefore);
        t.phases.add(stitcher.lastAppendTimings());
        ++t.frames;
        // What this input scrolled, as the caller believes it: the step from the frame before.
        const auto scrolled = sequence.expectedStep(sequence.frames[i - 1].offset, frame.intendedOffset);
        const auto action = rule.note(update, newInput, scrolled, frame.image.height());
        const bool stop = (action == ScrollingCaptureEndRule::Action::stopReachedEnd ||
                           action == ScrollingCaptureEndRule::Action::stopFailed) &&
                          i + 1 < sequence.frames.size();
        if (stop) {
            t.ruledEnds += rule.ended();
            t.ruledFailures += !rule.ended();
            stoppedAt = i;
            stoppedAsEnd = rule.ended();
        }
        if (!update) {
            if (stop)
                break;
            continue;
        }
        if (trace && update->alignmentDebug) {
            const auto& d = *update->alignmentDebug;
            std::printf(
                "  frame %zu truth %d expected %d kind %d path %s delta %d rows %d pixel %.2f total %.2f "
                "conf %.3f vision %d bands %d/%d %s\n",
                i, truth, sequence.expectedStep(*lastFrame, frame).value_or(0), int(update->outcome.kind),
                qPrintable(rawValue(d.path)), stitcher.lastAcceptedDisplacement(),
                d.appendDeltaY.value_or(-1), d.pixelScore.value_or(-1), d.totalScore.value_or(-1),
                d.confidence, d.visionAgreementCount, stitcher.storedBands().header,
                stitcher.storedBands().footer, qPrintable(update->safety.reason));
        }
        trail += QStringLiteral(" %1:").arg(truth);
        trail += update->outcome.kind == Kind::appended             ? QStringLiteral("A")
                 : update->outcome.kind == Kind::ignoredNoMovement  ? QStringLiteral("D")
                 : update->outcome.kind == Kind::reachedHeightLimit ? QStringLiteral("H")
                                                                    : QStringLiteral("F");
        switch (update->outcome.kind) {
        case Kind::appended:
        case Kind::reachedHeightLimit:
            if (truth > 0 && stitcher.lastAcceptedDisplacement() == truth) {
                ++t.correct;
            } else {
                ++t.wrongAppends;
                if (listWrong)
                    std::printf(
                        "wrong: seed %u %s %s %dx%d@%d expected %s%s frame %zu truth %d appended %d\n",
                        sequence.spec.seed, qPrintable(name(sequence.spec.page)),
                        qPrintable(name(sequence.spec.motion)), sequence.spec.width, sequence.spec.height,
                        sequence.spec.scale,
                        sequence.spec.expected.given
                            ? qPrintable(QString::number(sequence.spec.expected.factor))
                            : "none",
                        sequence.spec.expected.hint ? "" : " firm", i, truth,
                        stitcher.lastAcceptedDisplacement());
            }
            if (details && truth > 0) {
                const int best =
                    exhaustiveBest(*previous, *current, stitcher.mergeDirection(), stitcher.storedBands());
                ++t.searchCompared;
                t.exhaustiveIsTruth += best == truth;
                t.searchMatchesExhaustive += best == stitcher.lastAcceptedDisplacement();
            }
            lastFrame = &frame;
            break;
        case Kind::ignoredNoMovement:
            if (truth > 0)
                ++t.falseDuplicates;
            else
                ++t.correct;
            break;
        case Kind::ignoredAlignmentFailed:
            if (truth > 0 && truth <= provable)
                ++t.falseFailures;
            else
                ++t.correct;
            break;
        case Kind::initialized:
            break;
        }
        if (stop) {
            trail += rule.ended() ? QStringLiteral(" end") : QStringLiteral(" failed");
            break;
        }
    }
    int reach = first;
    for (const Frame& frame : sequence.frames)
        reach = sign > 0 ? std::max(reach, frame.offset) : std::min(reach, frame.offset);
    if (lastFrame->offset != reach && sequence.spec.motion != Motion::tooFast) {
        ++t.shortSessions;
        const Frame* frames = sequence.frames.data();
        const Frame* end = frames + sequence.frames.size();
        const auto placeable = [&](const Frame* from) {
            for (const Frame* frame = from; frame < end; ++frame)
                if (provableStep(sequence, *lastFrame, *frame, (frame->offset - lastFrame->offset) * sign))
                    return true;
            return false;
        };
        const bool laterPlaceable = placeable(lastFrame + 1);
        t.shortProvable += laterPlaceable;
        bool unchanged = true;
        for (const Frame* frame = lastFrame + 1; unchanged && frame < end; ++frame)
            unchanged = sameScreen(lastFrame->image, frame->image);
        t.shortUnchanged += unchanged;
        const bool premature = stoppedAt && (stoppedAsEnd || placeable(frames + *stoppedAt + 1));
        t.prematureEnds += premature;
        if (listWrong)
            std::printf("%s %u %s %s %dx%d@%d expected %s%s, truth:outcome%s\n",
                        premature        ? "premature: seed"
                        : unchanged      ? "short (unchanged screen): seed"
                        : laterPlaceable ? "short (provable): seed"
                                         : "short (unprovable): seed",
                        sequence.spec.seed, qPrintable(name(sequence.spec.page)),
                        qPrintable(name(sequence.spec.motion)), sequence.spec.width, sequence.spec.height,
                        sequence.spec.scale,
                        sequence.spec.expected.given
                            ? qPrintable(QString::number(sequence.spec.expected.factor))
                            : "none",
                        sequence.spec.expected.hint ? "" : " firm", qPrintable(trail));
    }
    if (stitcher.mergeDirection() != ScrollingCaptureMergeDirection::unresolved) {
        const auto bands = stitcher.storedBands();
        // A bar that turns sticky is a header once the page has scrolled past its banner.
        t.bandErrorRows += std::abs(bands.header - sequence.headerHeight - sequence.lateHeader.height()) +
                           std::abs(bands.footer - sequence.footerHeight);
        ++t.bandErrorSequences;
    }
    QElapsedTimer timer;
    timer.start();
    (void)stitcher.previewImage(4096);
    t.previewImageMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    timer.restart();
    const auto merged = stitcher.mergedImage();
    t.mergedImageMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (!sequence.animated()) {
        ++t.exactEligible;
        if (merged && same(*merged, sequence.groundTruth(first, lastFrame->offset)))
            ++t.exactSequences;
        else if (listWrong)
            std::printf("inexact: seed %u %s %s %dx%d@%d\n", sequence.spec.seed,
                        qPrintable(name(sequence.spec.page)), qPrintable(name(sequence.spec.motion)),
                        sequence.spec.width, sequence.spec.height, sequence.spec.scale);
    }
    return t;
}

void printRow(const QString& name, const Tally& t) {
    std::printf("%-26s %5d %6d %7d %5d %9d %8d %9d %7s %6.1f %7.1f %7.1f %8.1f %7.2f %7.2f\n",
                qPrintable(name), t.sequences, t.frames, t.correct, t.wrongAppends, t.falseFailures,
                t.falseDuplicates, t.prematureEnds,
                qPrintable(QStringLiteral("%1/%2").arg(t.exactSequences).arg(t.exactEligible)),
                t.bandErrorSequences ? double(t.bandErrorRows) / t.bandErrorSequences : 0.0,
                ratio(t.estimateGiven, t.estimateAsked), ratio(t.estimateWithin2, t.estimateGiven),
                ratio(t.searchMatchesExhaustive, t.searchCompared), percentile(t.appendMs, 0.5),
                percentile(t.appendMs, 0.95));
}

void printHeader(const char* what) {
    std::printf("%-26s %5s %6s %7s %5s %9s %8s %9s %7s %6s %7s %7s %8s %7s %7s\n", what, "seqs", "frames",
                "correct", "wrong", "falseFail", "falseDup", "premature", "exact", "band", "est%", "est±2%",
                "=exh%", "p50ms", "p95ms");
}

void printPhases(const char* what, const Tally& t) {
    std::printf("%s append ms, p50 / p95 / max:\n", what);
    const std::pair<const char*, const std::vector<double>*> rows[] = {
        {"total", &t.appendMs},
        {"total, processor", &t.appendCpuMs},
        {"decode", &t.phases.decode},
        {"bands", &t.phases.bands},
        {"shift estimate", &t.phases.estimate},
        {"frame difference", &t.phases.frameDifference},
        {"searches", &t.phases.searches},
        {"slice", &t.phases.slice},
        {"preview", &t.phases.preview},
    };
    for (const auto& [name, values] : rows)
        std::printf("  %-18s %8.2f %8.2f %8.2f\n", name, percentile(*values, 0.5), percentile(*values, 0.95),
                    percentile(*values, 1.0));
}

long statusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// A page of coloured word blocks made from each row's own number, so a frame at any offset is drawn
// without holding the page: the memory run measures the stitcher alone.
QImage syntheticFrame(int width, int height, int offset) {
    QImage frame(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t row = std::uint32_t(offset + y);
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const bool ink = row % 16 < 10;
        for (int x = 0; x < width; ++x) {
            std::uint32_t h = (row / 16) * 2654435761u ^ std::uint32_t(x / 7) * 40503u;
            h ^= h >> 15;
            h *= 0x2c1b3c6dU;
            h ^= h >> 12;
            out[x] = ink && (h & 3) != 0
                         ? qRgb(int(h >> 24) % 120, int(h >> 16) % 120, 60 + int(h >> 8) % 120)
                         : qRgb(255, 255, 255);
        }
    }
    return frame;
}

int peakMemory() {
    const int width = 2880;
    const int height = 1800;
    const int step = 900;
    const long baseline = statusKilobytes("VmRSS:");
    Stitcher stitcher(360);
    stitcher.start(syntheticFrame(width, height, 0));
    int offset = 0;
    int frames = 1;
    while (stitcher.outputHeight() < kHeightLimit && frames < 200) {
        offset += step;
        const auto update = stitcher.append(syntheticFrame(width, height, offset),
                                            {.maxOutputHeight = kHeightLimit, .expectedSignedDelta = step});
        ++frames;
        if (!update || update->outcome.kind == Kind::reachedHeightLimit)
            break;
    }
    QElapsedTimer timer;
    timer.start();
    const auto merged = stitcher.mergedImage();
    const double mergedMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    (void)stitcher.previewImage(4096);
    const double previewMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("rows %lld width %d frames %d baselineKiB %ld peakKiB %ld mergedMs %.1f previewMs %.1f\n",
                static_cast<long long>(stitcher.outputHeight()), merged ? merged->width() : 0, frames,
                baseline, statusKilobytes("VmHWM:"), mergedMs, previewMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::uint32_t seed = 1;
    int sequences = 300;
    int first = 0; // `--first N`: start at the N-th sequence of the run, to replay one listed
    std::vector<int> scales{1, 2};
    QString json;
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--peak-memory")))
        return peakMemory();
    listWrong = args.contains(QStringLiteral("--list-wrong"));
    trace = args.contains(QStringLiteral("--trace"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seed")
            seed = args[++i].toUInt();
        else if (args[i] == "--sequences")
            sequences = args[++i].toInt();
        else if (args[i] == "--first")
            first = args[++i].toInt();
        else if (args[i] == "--json")
            json = args[++i];
        else if (args[i] == "--scales") {
            scales.clear();
            for (const QString& s : args[++i].split(','))
                scales.push_back(s.toInt());
        }
    }
    const auto pages = allPageClasses();
    const auto motions = allMotions();
    const ExpectedStep steps[] = {
        {false, 1, true},   {true, 1.0, true}, {true, 1.0, false}, {true, 0.5, true}, {true, 0.8, true},
        {true, 1.25, true}, {true, 2.0, true}, {true, 3.0, true},  {true, 0.2, true}, {true, 0.3, true}};
    const std::pair<int, int> sizes[] = {{480, 400},  {800, 600}, {120, 240}, {1280, 800},
                                         {360, 1200}, {40, 320},  {960, 80},  {1600, 1600}};
    std::map<QString, Tally> perClass;
    std::map<QString, Tally> perMotion;
    std::map<QString, Tally> perSize;
    Tally total;
    for (int n = first; n < first + sequences; ++n) {
        SequenceSpec spec;
        spec.seed = seed + std::uint32_t(n);
        spec.page = pages[size_t(n) % pages.size()];
        spec.motion = motions[size_t(n / 3) % motions.size()];
        spec.scale = scales[size_t(n / 7) % scales.size()];
        const auto [w, h] = sizes[size_t(n / 5) % std::size(sizes)];
        spec.width = w;
        spec.height = h;
        spec.frameCount = 10;
        spec.noise = n % 11 == 10;
        spec.expected = steps[size_t(n / 2) % std::size(steps)];
        const Tally t = replay(makeSequence(spec), true);
        perClass[name(spec.page)].add(t);
        perMotion[name(spec.motion)].add(t);
        perSize[QStringLiteral("%1x%2@%3").arg(w).arg(h).arg(spec.scale)].add(t);
        total.add(t);
    }
    printHeader("class");
    for (const auto& [name, t] : perClass)
        printRow(name, t);
    printHeader("motion");
    for (const auto& [name, t] : perMotion)
        printRow(name, t);
    printHeader("size");
    for (const auto& [name, t] : perSize)
        printRow(name, t);
    printRow(QStringLiteral("total"), total);
    std::printf(
        "band: mean rows off per sequence; est%%: shift estimate given; est±2%%: of those within 2 px; "
        "=exh%%: appends equal to the exhaustive search's best (which is the truth in %.1f%%)\n",
        ratio(total.exhaustiveIsTruth, total.searchCompared));
    std::printf("previewImage ms p50 %.2f max %.2f; mergedImage ms p50 %.2f max %.2f\n",
                percentile(total.previewImageMs, 0.5), percentile(total.previewImageMs, 1.0),
                percentile(total.mergedImageMs, 0.5), percentile(total.mergedImageMs, 1.0));
    printPhases("corpus", total);

    // The largest frames: 2880 × 1800 dense text scrolled by varied steps.
    SequenceSpec large;
    large.seed = seed;
    large.page = PageClass::denseText;
    large.motion = Motion::variableSteps;
    large.width = 2880;
    large.height = 1800;
    large.scale = 2;
    large.frameCount = 40;
    large.expected = {true, 1.0, true};
    const Tally big = replay(makeSequence(large), false);
    std::printf("large 2880x1800: %d appends, wrong %d\n", big.frames, big.wrongAppends);
    printPhases("large 2880x1800", big);

    QString memory;
    if (!args.contains(QStringLiteral("--no-peak-memory"))) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-memory")});
        child.waitForFinished(600000);
        memory = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        std::printf("height limit at 2880 px: %s\n", qPrintable(memory));
    }
    const QStringList fields = memory.split(' ');
    const auto field = [&fields](const char* key) {
        const qsizetype at = fields.indexOf(QLatin1String(key));
        return at >= 0 && at + 1 < fields.size() ? fields[at + 1].toDouble() : 0.0;
    };

    std::printf("total: %d sequences, %d frames, %d wrong appends, %d false failures, %d false duplicates, "
                "%d premature ends, %d/%d exact\n",
                total.sequences, total.frames, total.wrongAppends, total.falseFailures, total.falseDuplicates,
                total.prematureEnds, total.exactSequences, total.exactEligible);
    std::printf("sessions whose tall image stops short of the farthest frame: %d; of them a later frame "
                "could be placed against the last one taken in %d, and shows its screen again in %d\n",
                total.shortSessions, total.shortProvable, total.shortUnchanged);
    std::printf("sessions the end rule ended before their last frame: %d as the page's end, %d as not "
                "followed\n",
                total.ruledEnds, total.ruledFailures);
    if (!json.isEmpty()) {
        QJsonObject o{
            {"sequences", total.sequences},
            {"frames", total.frames},
            {"wrongAppends", total.wrongAppends + big.wrongAppends},
            {"falseFailures", total.falseFailures},
            {"falseDuplicates", total.falseDuplicates},
            {"prematureEnds", total.prematureEnds},
            {"shortOfFarthestFrame", total.shortSessions},
            {"shortOfFarthestFrameProvable", total.shortProvable},
            {"shortOfFarthestFrameUnchangedScreen", total.shortUnchanged},
            {"endRuleEnds", total.ruledEnds},
            {"endRuleFailures", total.ruledFailures},
            {"exactEligible", total.exactEligible},
            {"exactSequences", total.exactSequences},
            {"bandErrorRowsPerSequence",
             total.bandErrorSequences ? double(total.bandErrorRows) / total.bandErrorSequences : 0.0},
            {"shiftEstimateAvailability", ratio(total.estimateGiven, total.estimateAsked)},
            {"shiftEstimateMeanError",
             total.estimateGiven ? total.estimateErrorSum / total.estimateGiven : 0.0},
            {"searchMatchesExhaustive", ratio(total.searchMatchesExhaustive, total.searchCompared)},
            {"largeWidth", large.width},
            {"largeHeight", large.height},
            {"largeAppendP50Ms", percentile(big.appendMs, 0.5)},
            {"largeAppendP95Ms", percentile(big.appendMs, 0.95)},
            {"largeAppendMaxMs", percentile(big.appendMs, 1.0)},
            {"largeAppendCpuP50Ms", percentile(big.appendCpuMs, 0.5)},
            {"largeAppendCpuP95Ms", percentile(big.appendCpuMs, 0.95)},
            {"heightLimitPeakResidentKiB", field("peakKiB")},
            {"heightLimitBaselineResidentKiB", field("baselineKiB")},
            {"heightLimitMergedImageMs", field("mergedMs")}};
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QJsonDocument(o).toJson());
    }
    return 0;
}
