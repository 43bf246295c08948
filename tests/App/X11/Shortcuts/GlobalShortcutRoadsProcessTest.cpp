#include "App/X11/Recording/RecordingProcessSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/TestWindowProcess.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace ModifierBits;

namespace {

// What shows that a shortcut's road ran in the running application.
struct Road {
    enum class Sign { file, window, videoEditorWindow, screenPanel, log };
    Sign sign;
    QString pattern; // the window's title (a regular expression), or the log line
};

struct ShortcutRow {
    GlobalShortcutKind kind;
    QString keys;           // as xdotool presses them
    ShortcutConfig binding; // what the user bound: the Parts leave most kinds unbound
    QString loggedAs;       // "Shortcut triggered: …"
    QString flowLog;        // the road's own first line
    Road road;
    bool duringRecording = false; // the kind is only grabbed while a recording runs
};

void PrintTo(const ShortcutRow& row, std::ostream* os) {
    *os << toRaw(row.kind).toStdString() << " (" << row.keys.toStdString() << ")";
}

// Every kind that can have a system-wide shortcut, each bound as a user would bind it.
const std::vector<ShortcutRow>& rows() {
    using K = GlobalShortcutKind;
    using S = Road::Sign;
    constexpr std::uint32_t superShift = command | shift;
    static const std::vector<ShortcutRow> all{
        {K::fullscreen,
         "super+shift+3",
         {20, superShift},
         "fullscreen",
         "Fullscreen capture flow started",
         {S::file, {}}},
        {K::area,
         "super+shift+a",
         {0, superShift},
         "area",
         "Inline area annotate flow started",
         {S::window, "^Area annotation$"}},
        {K::repeatArea,
         "super+shift+4",
         {21, superShift},
         "repeat-area",
         "Repeat area capture started",
         {S::file, {}}},
        {K::areaAnnotate,
         "super+shift+7",
         {26, superShift},
         "area-annotate",
         "Inline area annotate flow started",
         {S::window, "^Area annotation$"}},
        {K::activeWindow,
         "super+shift+9",
         {25, superShift},
         "active-window",
         "Active window capture flow started",
         {S::file, {}}},
        {K::scrollingCapture,
         "super+shift+6",
         {22, superShift},
         "scrolling-capture",
         "Scrolling capture flow started",
         {S::window, "^Area selection$"}},
        {K::recording,
         "shift+alt+r",
         {15, shift | option},
         "recording",
         "Recording flow started",
         {S::window, "^Area selection$"}},
        {K::pauseResumeRecording,
         "super+shift+space",
         {49, superShift},
         "pause-resume-recording",
         "Pause shortcut: toggle",
         {S::log, "Recording paused"},
         true},
        {K::togglePenRecording,
         "super+shift+p",
         {35, superShift},
         "toggle-pen-recording",
         {},
         {S::log, "Annotation overlay modes {enabled=true"},
         true},
        {K::restartRecording,
         "super+shift+u",
         {32, superShift},
         "restart-recording",
         "Recording restart requested",
         {S::log, "Recording started {"},
         true},
        {K::deleteRecording,
         "super+shift+j",
         {38, superShift},
         "delete-recording",
         "Recording delete requested",
         {S::log, "Recording cancelled"},
         true},
        {K::annotate,
         "super+shift+e",
         {14, superShift},
         "annotate",
         "Annotate manual window opened",
         {S::window, "^annotated_image"}},
        {K::videoEditor,
         "super+shift+v",
         {9, superShift},
         "video-editor",
         "Opening empty video editor",
         {S::videoEditorWindow, {}}},
        {K::cloudUploads,
         "super+shift+l",
         {37, superShift},
         "cloud-uploads",
         {},
         {S::window, "^Cloud Upload History"}},
        // The cheat sheet: a panel over the whole screen, without a title of its own.
        {K::shortcutList, "super+shift+k", {40, superShift}, "shortcut-list", {}, {S::screenPanel, {}}},
        {K::ocr,
         "super+shift+2",
         {19, superShift},
         "ocr",
         "OCR capture flow started",
         {S::window, "^Area selection$"}},
        {K::smartElement,
         "super+shift+5",
         {23, superShift},
         "smart-element",
         {},
         {S::log, "Smart element capture started"}},
        {K::objectCutout,
         "super+shift+1",
         {18, superShift},
         "object-cutout",
         "Object cutout flow started",
         {S::window, "^Area selection$"}},
        {K::history,
         "super+shift+h",
         {4, superShift},
         "history",
         "Floating history toggled",
         {S::window, "^History$"}},
    };
    return all;
}

// The video editor's windows carry a role, not a title.
bool videoEditorShown(qint64 pid) {
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"})
                .contains(QStringLiteral("\"video-editor\"")))
            return true;
    return false;
}

// A viewable window of ours over the whole screen that is not a capture overlay.
bool screenPanelShown() {
    static const QRegularExpression panel(
        R"((0x[0-9a-f]+) "Zelk Rovozizoro": \("zurivedizoduvu" "zurivedizoduvu"\)\s+(\d+)x(\d+))");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    for (const auto& m : panel.globalMatch(run(QStringLiteral("xwininfo"), {"-root", "-tree"})))
        if (QSize(m.captured(2).toInt(), m.captured(3).toInt()) == screen &&
            run(QStringLiteral("xwininfo"), {"-id", m.captured(1)}).contains(QStringLiteral("IsViewable")))
            return true;
    return false;
}

class GlobalShortcutRoads : public ::testing::TestWithParam<ShortcutRow> {
protected:
    void TearDown() override { xdotool({"keyup", "Super_L", "Shift_L", "Alt_L", "Control_L"}); }
};

} // namespace

// Each kind bound, pressed through the X server as a person presses it, reaches its own road in
// the running application: nothing the shortcut service hands over is left unwired.
TEST_P(GlobalShortcutRoads, ThePressedShortcutRunsItsRoad) {
    const ShortcutRow& row = GetParam();
    // Every kind bound, as the table binds it; the first launch's move to the new defaults would
    // clear them.
    QVariantMap settings{{KeyboardShortcutManager::quorDefaultsKey, true},
                         // Bottom-left space: what the repeat-area capture takes again.
                         {QStringLiteral("screenshot.lastAreaRect"),
                          QVariantMap{{"x", 100.0}, {"y", 100.0}, {"width", 64.0}, {"height", 48.0}}}};
    for (const ShortcutRow& bound : rows())
        settings.insert(GlobalShortcutKinds::defaultsKey(bound.kind), bound.binding.toJson());
    RecordingInstance instance(settings);

    // Another application's window, active: what the active-window capture takes.
    TestWindowProcess::Options other;
    other.windowClass = QStringLiteral("Other");
    other.title = QStringLiteral("Other window");
    other.geometry = QRect(700, 200, 400, 300);
    TestWindowProcess window(other);
    ASSERT_TRUE(window.waitUntilShown());
    activateAndAwaitFocus(QString::number(window.windowID()));

    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Shortcut registration audit (session idle)")))
        << instance.log().toStdString();
    if (row.duringRecording) {
        const auto recording = std::ranges::find(rows(), GlobalShortcutKind::recording, &ShortcutRow::kind);
        xdotool({"key", "--clearmodifiers", recording->keys});
        ASSERT_TRUE(instance.waitForLog(QStringLiteral("Area selection window activated {")) &&
                    instance.waitForSelectionOverlay())
            << instance.log().toStdString();
        drag({200, 200}, {520, 440});
        ASSERT_TRUE(instance.waitForPanel(QStringLiteral("Recording panel shown {")) &&
                    instance.pressRecord() && instance.waitForRecording())
            << instance.log().toStdString();
        ASSERT_TRUE(instance.waitForLog(QStringLiteral("Shortcut registration audit (session active)")))
            << instance.log().toStdString();
    }
    const QString marker = QStringLiteral("Shortcut triggered: ") + row.loggedAs;
    const qsizetype startsBefore = instance.log().count(QStringLiteral("Recording started {"));

    xdotool({"key", "--clearmodifiers", row.keys});
    ASSERT_TRUE(instance.waitForLog(marker)) << row.keys.toStdString() << "\n"
                                             << instance.log().toStdString();
    const auto roadShown = [&] {
        const QString since = instance.logSinceLast(marker);
        if (!row.flowLog.isEmpty() && !since.contains(row.flowLog))
            return false;
        switch (row.road.sign) {
        case Road::Sign::file:
            return !QDir(instance.exportFolder).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty();
        case Road::Sign::window:
            return !windowGeometry(row.road.pattern).isEmpty();
        case Road::Sign::screenPanel:
            return screenPanelShown();
        case Road::Sign::videoEditorWindow:
            return videoEditorShown(instance.app.processId());
        case Road::Sign::log:
            // A restart starts the recording once more.
            if (row.kind == GlobalShortcutKind::restartRecording)
                return instance.log().count(row.road.pattern) > startsBefore;
            return since.contains(row.road.pattern);
        }
        return false;
    };
    EXPECT_TRUE(waitServing(instance.app, roadShown, 20000)) << row.keys.toStdString() << "\n"

                                                             << instance.logSinceLast(marker).toStdString();
    EXPECT_FALSE(instance.logSinceLast(marker).contains(QStringLiteral("not part of this build")))
        << instance.logSinceLast(marker).toStdString();
    if (row.kind == GlobalShortcutKind::deleteRecording) {
        EXPECT_TRUE(instance.movies().isEmpty()) << "the deleted recording is not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, GlobalShortcutRoads, ::testing::ValuesIn(rows()),
                         [](const auto& test) { return toRaw(test.param.kind).toStdString(); });

// A kind added later needs its row: the table above is the whole list.
TEST(GlobalShortcutRoadsTable, HoldsEveryKindOnce) {
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        EXPECT_EQ(std::ranges::count(rows(), kind, &ShortcutRow::kind), 1) << toRaw(kind).toStdString();
}
