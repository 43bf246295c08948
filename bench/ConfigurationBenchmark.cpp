// config.toml: the full export, our parse beside toml++'s parse of the same text, the import's
// prepare and apply, and the whole launch import (read, signature, parse, the nine sections,
// apply). The shortcut and quick-access tables apply through the real stores; the other stores of
// other layers are the test doubles. Widgets use the offscreen platform; the hot keys go to $DISPLAY.
#include "App/ConfigurationQuickAccessStores.h"
#include "App/ConfigurationShortcutStores.h"
#include "Features/QuickAccess/Components/QuickAccessPanelController.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/X11/XcbGlobalHotkeys.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/ZelkConfigurationAutoImporter.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/FakeConfigurationStores.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <toml++/toml.h>

#include <memory>
#include <string>

namespace {

// One domain with every store the file reaches; the hot keys are grabbed on $DISPLAY when there
// is one, as the application's are.
struct Domain {
    // Declaration order is construction order. Each member below uses those above it through
    // pointers or references, and destruction in reverse takes the users down before what they
    // use. Moving a member up can hand an unbuilt object to another.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    // May be null when there is no display, which main checks before it reports the hot key
    // context. The shortcut manager and the quick-access manager each get a connection of their
    // own.
    std::unique_ptr<XcbGlobalHotkeys> hotkeys = XcbGlobalHotkeys::connect();
    std::unique_ptr<XcbGlobalHotkeys> editorKeys = XcbGlobalHotkeys::connect();
    // A lambda called on the spot fills the dependencies inside the member initializer. It reads
    // defaults and hotkeys, which therefore have to be declared earlier.
    KeyboardShortcutManager keyboard{[this] {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.hotkeys = hotkeys.get();
        return deps;
    }()};
    AnnotateShortcutManager annotate{defaults};
    QuickAccessActionConfigurationStore actions{defaults};
    QuickAccessActionShortcutStore cardShortcuts{defaults};
    QuickAccessSwipeActionStore swipeActions{defaults};
    QuickAccessTrackpadSwipeModeStore swipeMode{defaults};
    std::unique_ptr<QuickAccessManager> manager = [this] {
        QuickAccessManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.panel = std::make_unique<QuickAccessPanelController>();
        deps.actionConfiguration = &actions;
        deps.shortcutStore = &cardShortcuts;
        deps.swipeActions = &swipeActions;
        deps.swipeMode = &swipeMode;
        deps.editorHotkeys = editorKeys.get();
        return std::make_unique<QuickAccessManager>(std::move(deps));
    }();
    ConfigurationQuickAccessStores quickAccess{{manager.get(), &swipeMode, &swipeActions, &actions}};
    ConfigurationShortcutStores shortcuts{{&keyboard, manager.get(), &cardShortcuts, &annotate}};
    // Replaces the quick-access and shortcut stores of the test double, and the hot key refresh,
    // with the real ones of the domain. Everything else keeps the behaviour of the double.
    struct Stores : FakeConfigurationStores {
        Domain* domain = nullptr;
        ZelkConfigurationQuickAccessStores& quickAccessStores() override { return domain->quickAccess; }
        ZelkConfigurationShortcutStores& shortcutStores() override { return domain->shortcuts; }
        void refreshShortcutRegistration() override { domain->keyboard.refreshShortcutRegistration(); }
    } stores;

    Domain() {
        // The overrides of stores go through this pointer, so it has to be set before the first
        // export or import uses them.
        stores.domain = this;
        stores.defaults = &defaults;
    }
};

// Set up by main before the benchmarks run, since benchmark functions can't take arguments of
// their own. The texts are not changed afterwards. The domain is shared, so a benchmark that
// imports leaves its settings behind for the next one.
Domain* g_domain = nullptr;
QString g_text;      // the full export
std::string g_utf8;  // the same, for toml++
QString g_otherText; // the same settings with one value changed, so each launch has work

void BM_Export(benchmark::State& state) {
    for (auto _ : state) {
        QString text = ZelkConfigurationExporter::exportTOML(g_domain->defaults, g_domain->stores);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["lines"] = static_cast<double>(g_text.count(u'\n'));
}

void BM_ParseOurs(benchmark::State& state) {
    for (auto _ : state) {
        auto document = SimpleTOMLParser::parse(g_text);
        if (!document)
            state.SkipWithError("our parser refused the export");
        benchmark::DoNotOptimize(document);
    }
    // Both parsers report against the UTF-8 size, although ours reads the UTF-16 QString, so that
    // their bytes per second can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_utf8.size()));
}

void BM_ParseTomlPlusPlus(benchmark::State& state) {
    for (auto _ : state) {
        // toml++ reports a refused text by throwing, where our parser returns a result that tests
        // false.
        try {
            toml::table table = toml::parse(g_utf8);
            benchmark::DoNotOptimize(table);
        } catch (const toml::parse_error& error) {
            state.SkipWithError(error.what());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_utf8.size()));
}

// Parse, the nine section collectors and every store setter, the reloads after them.
void BM_PrepareAndApply(benchmark::State& state) {
    // Switches texts on every pass: g_text, g_otherText, g_text and so on. From the second pass
    // on, the position differs from what the previous import left, so there is a change to apply.
    bool other = false;
    for (auto _ : state) {
        auto result = ZelkConfigurationImporter::importTOML(other ? g_otherText : g_text, g_domain->defaults,
                                                            g_domain->stores);
        if (result.hasErrors())
            state.SkipWithError("the export did not import");
        other = !other;
        benchmark::DoNotOptimize(result.appliedChangeCount);
    }
}

// What a launch does when config.toml changed since it was last applied.
void BM_LaunchImport(benchmark::State& state) {
    Domain& d = *g_domain;
    // Both paths lie in the domain's temporary directory, which keeps the configuration of the
    // user running the benchmark out of it.
    ZelkConfigurationService service(d.defaults, {d.dir.path(), d.dir.filePath(QStringLiteral(".config"))},
                                     &d.stores);
    const QString path = d.dir.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    // QSaveFile doesn't create missing directories, so the folder has to exist before open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(g_utf8.data(), static_cast<qint64>(g_utf8.size()));
    // QSaveFile puts the file in place only on commit; without it there would be nothing to
    // import.
    file.commit();
    for (auto _ : state) {
        state.PauseTiming();
        // A successful import records the signature of the file, and the file stays the same here.
        // Forgetting the signature makes the next pass count as a changed file; without this step
        // the status check below would fail from the second pass on. The removal is not timed.
        d.defaults.remove(ZelkConfigurationService::lastAppliedSignatureKey);
        state.ResumeTiming();
        const auto result = ZelkConfigurationAutoImporter::applyIfNeededOnLaunch(service);
        if (result.status != ZelkConfigurationAutoImportStatus::applied)
            state.SkipWithError("the launch import did not apply");
    }
}

BENCHMARK(BM_Export)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseTomlPlusPlus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareAndApply)->Unit(benchmark::kMicrosecond);
// Runs the benchmark 15 times and prints only the aggregates, such as mean, median and deviation,
// instead of a row per run.
BENCHMARK(BM_LaunchImport)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Needs the application above it, because the quick-access panel is a widget.
    Domain domain;
    g_domain = &domain;
    // Every table away from a fresh installation's state, then exported: the full text.
    ZelkConfigurationImporter::importTOML(ZelkConfigurationDefaultDocument::toml(domain.stores),
                                          domain.defaults, domain.stores);
    // These edits come after the import, so that the values of the default document can't replace
    // them.
    domain.keyboard.setShortcut(GlobalShortcutKind::fullscreen, ShortcutConfig{25, 0x300});
    domain.keyboard.setShortcutEnabled(true, GlobalShortcutKind::fullscreen);
    // This shortcut and the file name template below both bring a double quote into the exported
    // text, so the parsers also have to deal with quotes inside strings.
    domain.annotate.setShortcut(QChar('"'), AnnotationToolType::text);
    // g_otherText depends on this value: its replacement looks for exactly position = "topLeft".
    // If the export no longer held that text, nothing would be replaced, both texts would be equal
    // and BM_PrepareAndApply would have no change to apply.
    domain.manager->setPosition(QuickAccessPosition::topLeft);
    domain.defaults.set(QStringLiteral("screenshot.fileNameTemplate"), QStringLiteral("shot \"{date}\""));
    g_text = ZelkConfigurationExporter::exportTOML(domain.defaults, domain.stores);
    g_utf8 = g_text.toStdString();
    // replace works in place, so it is given a copy and g_text keeps its value.
    g_otherText = QString(g_text).replace(QStringLiteral("position = \"topLeft\""),
                                          QStringLiteral("position = \"bottomLeft\""));
    // Goes into the header of the report, because applying shortcuts does different work with and
    // without a display, and such figures should not be compared.
    benchmark::AddCustomContext("hotkeys", domain.hotkeys ? "grabbed on $DISPLAY" : "none (no display)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
