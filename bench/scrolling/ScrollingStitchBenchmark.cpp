// Replays the generated page corpus through the stitcher and prints, per page class, how its
// appends came out against the true displacements, and the append times; `--json` writes the totals.
#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace ScrollingCorpus;
using Kind = ScrollingCaptureStitchOutcome::Kind;

namespace {

struct Tally {
    int sequences = 0;
    int frames = 0;
    int correct = 0;
    int wrongAppends = 0;
    int falseFailures = 0;
    int falseDuplicates = 0;
    int prematureEnds = 0;
    int exactEligible = 0;
    int exactSequences = 0;
    std::vector<double> appendMs;

    void add(const Tally& o) {
        sequences += o.sequences;
        frames += o.frames;
        correct += o.correct;
        wrongAppends += o.wrongAppends;
        falseFailures += o.falseFailures;
        falseDuplicates += o.falseDuplicates;
        prematureEnds += o.prematureEnds;
        exactEligible += o.exactEligible;
        exactSequences += o.exactSequences;
        appendMs.insert(appendMs.end(), o.appendMs.begin(), o.appendMs.end());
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

Tally replay(const Sequence& sequence) {
    Tally t;
    t.sequences = 1;
    ScrollingCaptureStitcher stitcher(360);
    stitcher.start(sequence.frames.front().image);
    const int first = sequence.frames.front().offset;
    int last = first;
    const int provable = sequence.viewportHeight * 80 / 100; // beyond it the overlap is too small to prove
    for (size_t i = 1; i < sequence.frames.size(); ++i) {
        const Frame& frame = sequence.frames[i];
        const int truth = std::abs(frame.offset - last);
        QElapsedTimer timer;
        timer.start();
        const auto update = stitcher.append(frame.image, 32768, sequence.expectedStep(last, frame.offset),
                                            false, false, sequence.spec.expected.hint);
        t.appendMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        ++t.frames;
        if (!update)
            continue;
        switch (update->outcome.kind) {
        case Kind::appended:
        case Kind::reachedHeightLimit:
            if (stitcher.lastAcceptedDisplacement() == truth)
                ++t.correct;
            else
                ++t.wrongAppends;
            last = frame.offset;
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
    }
    if (last != sequence.frames.back().offset && sequence.spec.motion != Motion::tooFast)
        ++t.prematureEnds;
    if (!sequence.animated()) {
        ++t.exactEligible;
        if (const auto merged = stitcher.mergedImage();
            merged && same(*merged, sequence.groundTruth(first, last)))
            ++t.exactSequences;
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::uint32_t seed = 1;
    int sequences = 300;
    std::vector<int> scales{1, 2};
    QString json;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seed")
            seed = args[++i].toUInt();
        else if (args[i] == "--sequences")
            sequences = args[++i].toInt();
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
    const ExpectedStep steps[] = {{false, 1, true},  {true, 1.0, true}, {true, 1.0, false},
                                  {true, 0.5, true}, {true, 0.8, true}, {true, 1.25, true},
                                  {true, 2.0, true}, {true, 3.0, true}};
    const std::pair<int, int> sizes[] = {{480, 400}, {800, 600}, {120, 240}, {1280, 800}, {360, 1200}};
    std::map<QString, Tally> perClass;
    Tally total;
    for (int n = 0; n < sequences; ++n) {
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
        const Tally t = replay(makeSequence(spec));
        perClass[name(spec.page)].add(t);
        total.add(t);
    }
    std::printf("%-22s %5s %6s %7s %6s %8s %8s %9s %7s %8s %8s\n", "class", "seqs", "frames", "correct",
                "wrong", "falseFail", "falseDup", "premature", "exact", "p50 ms", "p95 ms");
    for (const auto& [name, t] : perClass)
        std::printf("%-22s %5d %6d %7d %6d %8d %8d %9d %3d/%-3d %8.2f %8.2f\n", qPrintable(name), t.sequences,
                    t.frames, t.correct, t.wrongAppends, t.falseFailures, t.falseDuplicates, t.prematureEnds,
                    t.exactSequences, t.exactEligible, percentile(t.appendMs, 0.5),
                    percentile(t.appendMs, 0.95));

    // The largest frames: 2880 × 1800 dense text scrolled by varied steps.
    SequenceSpec large;
    large.seed = seed;
    large.page = PageClass::denseText;
    large.motion = Motion::variableSteps;
    large.width = 2880;
    large.height = 1800;
    large.scale = 2;
    large.frameCount = 12;
    large.expected = {true, 1.0, true};
    const Tally big = replay(makeSequence(large));
    std::printf("large 2880x1800: appends p50 %.2f ms, p95 %.2f ms, max %.2f ms, wrong %d\n",
                percentile(big.appendMs, 0.5), percentile(big.appendMs, 0.95), percentile(big.appendMs, 1.0),
                big.wrongAppends);
    std::printf("total: %d sequences, %d frames, %d wrong appends, %d false failures, %d false duplicates, "
                "%d premature "
                "ends, %d/%d exact\n",
                total.sequences, total.frames, total.wrongAppends, total.falseFailures, total.falseDuplicates,
                total.prematureEnds, total.exactSequences, total.exactEligible);
    if (!json.isEmpty()) {
        QJsonObject o{{"sequences", total.sequences},
                      {"frames", total.frames},
                      {"wrongAppends", total.wrongAppends + big.wrongAppends},
                      {"falseFailures", total.falseFailures},
                      {"falseDuplicates", total.falseDuplicates},
                      {"prematureEnds", total.prematureEnds},
                      {"exactEligible", total.exactEligible},
                      {"exactSequences", total.exactSequences},
                      {"largeWidth", large.width},
                      {"largeHeight", large.height},
                      {"largeAppendP50Ms", percentile(big.appendMs, 0.5)},
                      {"largeAppendP95Ms", percentile(big.appendMs, 0.95)}};
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QJsonDocument(o).toJson());
    }
    return 0;
}
