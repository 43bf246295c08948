// Character error rate and time per image of our on-device recognition and of the tesseract
// command line with its plain settings (the image's language, automatic page segmentation) on one
// thread, over the fixtures that scripts/generate-ocr-fixtures wrote into $ZR_OCR_FIXTURES.
#include "OCRFixtures.h"
#include "Platform/TextRecognition/Tesseract/TesseractTextRecognizer.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/OCRService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace {

QList<OCRFixtures::Fixture> g_fixtures;
QString g_folder;

QString cliLanguages(const QString& language) {
    static const std::map<QString, QString> names{{"en", "eng"},
                                                  {"vi", "vie+eng"},
                                                  {"es", "spa+eng"},
                                                  {"ja", "jpn+eng"},
                                                  {"ko", "kor+eng"},
                                                  {"ru", "rus+eng"},
                                                  {"fr", "fra+eng"},
                                                  {"de", "deu+eng"},
                                                  {"zh-Hans", "chi_sim+eng"},
                                                  {"zh-Hant", "chi_tra+eng"}};
    return names.at(language);
}

struct Totals {
    double cer = 0;
    double seconds = 0;
    double cpuSeconds = 0; // of this thread, or of the command lines run
    struct Kind {
        double cer = 0;
        double seconds = 0;
        int count = 0;
    };
    std::map<QString, Kind> byKind; // "menu", "screen4k", …
    int passes = 0;                 // recognition passes over all images
    int imagesPastFirstPass = 0;
    int imagesWithoutAcceptance = 0; // every profile tried, the best candidate returned
    int acceptedFirstButPoor = 0;    // taken on the first pass with a CER above poorCER
};

constexpr double poorCER = 0.1;

// Counts the passes the service runs, so that the acceptance thresholds can be judged against
// how good the text they accept is.
class PassCounter : public DiagnosticLogger {
public:
    PassCounter() { DiagnosticLogger::setSharedOverride(this); }
    ~PassCounter() override { DiagnosticLogger::setSharedOverride(nullptr); }
    int passes = 0;
    bool exhausted = false;
    std::optional<double> firstRejectedScore; // the score the first pass fell short with

protected:
    void submit(DiagnosticLogEntry entry) override {
        if (entry.message == u"OCR started" || entry.message == u"OCR fallback started")
            ++passes;
        if (entry.message == u"OCR retrying with fallback profile after low-confidence result" &&
            passes == 1 && entry.context)
            firstRejectedScore = entry.context->value(QStringLiteral("score")).toDouble();
        if (entry.message.startsWith(u"OCR returning best available candidate"))
            exhausted = true;
    }
};

// Processor time of this thread (RUSAGE_THREAD) or of the waited-for children (RUSAGE_CHILDREN).
double processorSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString kind(const OCRFixtures::Fixture& f) {
    return f.name.section(u'-', -2, -2);
}

void report(benchmark::State& state, const Totals& totals, const char* label) {
    const double n = double(g_fixtures.size());
    state.counters["cer"] = totals.cer / n;
    state.counters["ms_per_image"] = 1000 * totals.seconds / n;
    std::fprintf(stderr, "%s: CER %.4f, %.1f ms per image over %d images (%.1f s, processor %.1f s);", label,
                 totals.cer / n, 1000 * totals.seconds / n, int(n), totals.seconds, totals.cpuSeconds);
    for (const auto& [k, v] : totals.byKind)
        std::fprintf(stderr, " %s %.4f", qPrintable(k), v.cer / v.count);
    std::fprintf(stderr, "\n%s: per kind, CER and ms per image:", label);
    for (const auto& [k, v] : totals.byKind)
        std::fprintf(stderr, " %s %.4f %.0f ms;", qPrintable(k), v.cer / v.count, 1000 * v.seconds / v.count);
    std::fprintf(stderr, "\n");
    if (totals.passes > 0)
        std::fprintf(stderr,
                     "%s: %.2f passes per image; %d images past the first pass, %d with no pass accepted; "
                     "%d taken on the first pass with a CER above %.2f\n",
                     label, totals.passes / n, totals.imagesPastFirstPass, totals.imagesWithoutAcceptance,
                     totals.acceptedFirstButPoor, poorCER);
}

void BM_OurEngine(benchmark::State& state) {
    TesseractTextRecognizer recognizer;
    OCRService service({&recognizer, nullptr, nullptr, nullptr});
    auto request = [](const OCRFixtures::Fixture& f) {
        return OCRRequest(f.image, f.language,
                          kind(f) == u"code" ? OCRContentType::code : OCRContentType::interfaceText);
    };
    // Engines load once per process in the application too: warm them up outside the timing.
    for (const auto& f : g_fixtures)
        if (f.name.endsWith(QStringLiteral("-menu-light")) || kind(f) == u"code")
            (void)service.recognizeWithVisionNow(request(f));
    for (auto _ : state) {
        Totals totals;
        const double cpu = processorSeconds(RUSAGE_THREAD);
        for (const auto& f : g_fixtures) {
            PassCounter counter;
            QElapsedTimer timer;
            timer.start();
            const auto result = service.recognizeWithVisionNow(request(f));
            const double seconds = timer.nsecsElapsed() / 1e9;
            totals.seconds += seconds;
            const double cer = OCRFixtures::characterErrorRate(result ? result->text : QString(), f.truth);
            totals.cer += cer;
            totals.passes += counter.passes;
            totals.imagesPastFirstPass += counter.passes > 1;
            totals.imagesWithoutAcceptance += counter.exhausted;
            totals.acceptedFirstButPoor += counter.passes == 1 && cer > poorCER;
            auto& k = totals.byKind[kind(f)];
            k.cer += cer;
            k.seconds += seconds;
            ++k.count;
            if (qEnvironmentVariableIsSet("ZR_OCR_VERBOSE"))
                std::fprintf(stderr, "ours %s %.3f, %d passes%s\n%s\n", qPrintable(f.name), cer,
                             counter.passes, counter.exhausted ? ", none accepted" : "",
                             qPrintable(result ? result->text : QString()));
            // One line per image for judging the acceptance thresholds: the first pass's score
            // against its profile's threshold, and the error rate of what was returned.
            if (qEnvironmentVariableIsSet("ZR_OCR_CALIBRATION")) {
                const OCRRequest r = request(f);
                const VisionOCRProfile primary = VisionOCRProfile::resolve(r);
                const double firstScore = counter.firstRejectedScore.value_or(
                    result ? OCRService::score(*result, primary, r) : 0.0);
                std::fprintf(stderr,
                             "calibration %s profile=%s threshold=%.2f first=%s score=%.3f cer=%.3f\n",
                             qPrintable(f.name), qPrintable(primary.id), primary.minimumAcceptableConfidence,
                             counter.passes == 1 ? "accepted" : "rejected", firstScore, cer);
            }
        }
        totals.cpuSeconds = processorSeconds(RUSAGE_THREAD) - cpu;
        report(state, totals, "ours");
    }
}

void BM_TesseractCLI(benchmark::State& state) {
    // One thread, as ours: left to itself the command line starts a team per parallel loop, and on a
    // shared machine its barriers wait for descheduled members many times over the computing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    for (auto _ : state) {
        Totals totals;
        const double cpu = processorSeconds(RUSAGE_CHILDREN);
        for (const auto& f : g_fixtures) {
            QElapsedTimer timer;
            timer.start();
            QProcess tesseract;
            tesseract.setProcessEnvironment(environment);
            tesseract.start(QStringLiteral("tesseract"),
                            {QDir(g_folder).filePath(f.name + QStringLiteral(".png")),
                             QStringLiteral("stdout"), QStringLiteral("-l"), cliLanguages(f.language),
                             QStringLiteral("--psm"), QStringLiteral("3")});
            tesseract.waitForFinished(120'000);
            const QString text = QString::fromUtf8(tesseract.readAllStandardOutput());
            const double seconds = timer.nsecsElapsed() / 1e9;
            totals.seconds += seconds;
            const double cer = OCRFixtures::characterErrorRate(text, f.truth);
            totals.cer += cer;
            auto& k = totals.byKind[kind(f)];
            k.cer += cer;
            k.seconds += seconds;
            ++k.count;
            if (qEnvironmentVariableIsSet("ZR_OCR_VERBOSE"))
                std::fprintf(stderr, "cli %s %.3f\n%s\n", qPrintable(f.name), cer, qPrintable(text));
        }
        totals.cpuSeconds = processorSeconds(RUSAGE_CHILDREN) - cpu;
        report(state, totals, "tesseract command line");
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_folder = qEnvironmentVariable("ZR_OCR_FIXTURES");
    g_fixtures = OCRFixtures::read(g_folder);
    if (const QString only = qEnvironmentVariable("ZR_OCR_ONLY"); !only.isEmpty())
        g_fixtures.removeIf([&](const auto& f) { return !f.name.contains(only); });
    if (g_fixtures.isEmpty()) {
        std::fprintf(stderr, "no fixtures in $ZR_OCR_FIXTURES (%s): run scripts/generate-ocr-fixtures\n",
                     qPrintable(g_folder));
        return 1;
    }
    benchmark::RegisterBenchmark("BM_OurEngine", BM_OurEngine)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_TesseractCLI", BM_TesseractCLI)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
