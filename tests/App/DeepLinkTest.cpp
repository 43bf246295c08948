/*
 * Checks the way from a link or command line to an action in the application. Links are parsed
 * into an action with a kind, a settings tab or files, and the handler turns that action into
 * calls on a set of targets, recorded here by a test double. Command-line arguments become a
 * LaunchRequest, which is encoded, sent over a local socket and decoded again by the running
 * instance. The socket tests share a pattern: the server lives in the test's thread and needs its
 * event loop, so blocking clients run in a thread or process of their own.
 */
#include "App/DeepLinkTargets.h"
#include "App/Launch/CommandLineOptions.h"
#include "App/Launch/LaunchForwarding.h"
#include "App/Launch/LaunchRequest.h"
#include "App/LaunchArguments.h"
#include "App/SingleInstance.h"
#include "App/ZuriVedizoduvuDeepLinkAction.h"
#include "App/ZuriVedizoduvuDeepLinkHandler.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using Kind = ZuriVedizoduvuDeepLinkAction::Kind;

// Gives nullopt for a refused link, so a test that reads a field straight through the arrow relies
// on the link being accepted.
std::optional<ZuriVedizoduvuDeepLinkAction> parse(const char* url) {
    return ZuriVedizoduvuDeepLinkAction::fromUrl(QUrl(QString::fromUtf8(url)));
}

TEST(DeepLinkAction, EveryRouteOfTheTable) {
    // Each row lists the spellings that lead to one kind. Settings is the open-ended row: whatever
    // follows "settings" or "preferences" still opens the settings, while the other kinds need a
    // whole route to match.
    const std::pair<Kind, QStringList> table[] = {
        {Kind::captureFullscreen,
         {"capture/fullscreen", "capture-screen", "capture-fullscreen", "fullscreen",
          "screenshot/fullscreen"}},
        {Kind::captureArea, {"capture/area", "capture-area", "area", "screenshot/area"}},
        {Kind::captureRepeatArea,
         {"capture/repeat-area", "repeat-area", "capture-repeat-area", "screenshot/repeat-area"}},
        {Kind::captureApplication,
         {"capture/application", "capture/window", "application-capture", "window-capture",
          "screenshot/window"}},
        {Kind::captureActiveWindow,
         {"capture/active-window", "capture/focused-window", "active-window-capture", "active-window",
          "screenshot/active-window"}},
        {Kind::captureAreaAnnotate,
         {"capture/area-annotate", "capture-area-annotate", "area-annotate", "screenshot/area-annotate"}},
        {Kind::captureScrolling,
         {"capture/scrolling", "scrolling-capture", "capture-scrolling", "scrolling",
          "screenshot/scrolling"}},
        {Kind::captureOCR, {"capture/ocr", "capture/text", "capture-text", "ocr", "text"}},
        {Kind::captureSmartElement,
         {"capture/smart-element", "smart-element", "capture-smart-element", "smart"}},
        {Kind::captureObjectCutout,
         {"capture/object-cutout", "object-cutout", "capture-object-cutout", "cutout"}},
        {Kind::recordScreen, {"record/screen", "record-screen", "screen-recording", "recording", "record"}},
        {Kind::recordApplication,
         {"record/application", "record/window", "application-recording", "window-recording",
          "recording/window"}},
        {Kind::openAnnotate, {"open/annotate", "annotate", "open-annotate"}},
        {Kind::openCombineImages, {"open/combine", "combine", "combine-images", "open-combine"}},
        {Kind::openVideoEditor, {"open/video-editor", "video-editor", "edit-video", "open-video-editor"}},
        {Kind::openCloudUploads, {"open/cloud-uploads", "cloud-uploads", "uploads", "open-uploads"}},
        {Kind::openHistory, {"open/history", "history", "capture-history"}},
        {Kind::showShortcutList, {"show/shortcuts", "shortcuts", "keyboard-shortcuts", "show-shortcuts"}},
        {Kind::openSettings, {"settings", "preferences", "settings/anything", "preferences/x/y"}},
    };
    int routes = 0;
    for (const auto& [kind, list] : table)
        for (const QString& route : list) {
            for (const QString& form :
                 {QStringLiteral("zurivedizoduvu://"), QStringLiteral("zurivedizoduvu:")}) {
                const auto action = ZuriVedizoduvuDeepLinkAction::fromUrl(QUrl(form + route));
                ASSERT_TRUE(action) << (form + route).toStdString();
                EXPECT_EQ(action->kind, kind) << (form + route).toStdString();
            }
            // Counted once per route, not once per form, so the total is the number of spellings
            // in the table.
            ++routes;
        }
    // 77 spellings of the fixed routes plus the 4 of the settings row. A route added to or dropped
    // from the table has to change this sum too.
    EXPECT_EQ(routes, 77 + 4);
}

TEST(DeepLinkAction, FormsCaseAndRejections) {
    // QUrl lowers the case of the scheme and the host by itself but leaves the path alone, so
    // "Area" matches only because the parser ignores case there as well.
    EXPECT_EQ(parse("ZuriVedizoduvu://CAPTURE/Area")->kind, Kind::captureArea);
    EXPECT_EQ(parse("ZURIVEDIZODUVU://Capture/Area/")->kind, Kind::captureArea);
    // Empty segments are dropped: "capture//area" and the trailing slash above both come down to
    // the segments "capture" and "area".
    EXPECT_EQ(parse("zurivedizoduvu://capture//area")->kind, Kind::captureArea);
    EXPECT_EQ(parse("zurivedizoduvu://capture/area?x=1#frag")->kind, Kind::captureArea);
    // A fixed route must match to its end, so "capture/area/now" is refused, as is "settingsx",
    // which merely begins like a route. The scheme must be there and match in full.
    for (const char* bad :
         {"zurivedizoduvu://capture/area/now", "zurivedizoduvu://", "zurivedizoduvux://capture/area",
          "https://capture/area", "capture/area", "zurivedizoduvu://settingsx"})
        EXPECT_FALSE(parse(bad)) << bad;
}

TEST(DeepLinkAction, SettingsPanes) {
    // A "tab" in the query wins over the pane in the path: "settings/capture?tab=about" gives
    // about. It wins even when it names no pane, so "settings/capture?tab=bogus" gives no tab
    // instead of falling back to capture. Several names can mean one pane, as "MenuBar" and "tray"
    // do.
    const std::pair<const char*, std::optional<PreferencesTab>> cases[] = {
        {"zurivedizoduvu://settings?tab=Quick-Access", PreferencesTab::quickAccess},
        {"zurivedizoduvu://preferences/toml", PreferencesTab::advanced},
        {"zurivedizoduvu://settings/capture?tab=about", PreferencesTab::about},
        {"zurivedizoduvu://settings/unknown", std::nullopt},
        {"zurivedizoduvu://settings?tab=", std::nullopt},
        {"zurivedizoduvu://settings/capture?tab=bogus", std::nullopt},
        {"zurivedizoduvu://settings/capture/extra", PreferencesTab::capture},
        {"zurivedizoduvu:settings/capture", std::nullopt}, // no host: the first segment is "settings"
        {"zurivedizoduvu:settings?tab=capture", PreferencesTab::capture},
        {"zurivedizoduvu://settings/MenuBar", PreferencesTab::menuBar},
        {"zurivedizoduvu://settings/tray", PreferencesTab::menuBar},
        {"zurivedizoduvu://settings/privacy", PreferencesTab::permissions},
    };
    for (const auto& [url, tab] : cases) {
        const auto action = parse(url);
        // An unknown pane does not refuse the link. It still opens the settings, with no tab
        // chosen, so the kind is checked apart from the tab.
        ASSERT_TRUE(action && action->kind == Kind::openSettings) << url;
        EXPECT_EQ(action->tab, tab) << url;
    }
    EXPECT_EQ(parse("zurivedizoduvu://settings")->logName(), QStringLiteral("openSettings(nil)"));
}

// Every route and settings pane that the man page and the usage name is one the application takes,
// as the text names it.
TEST(DeepLinkAction, TheRoutesTheManPageAndTheUsageNameAreTaken) {
    // The page is read from the source tree, so ZR_SOURCE_DIR has to be set when the test runs.
    QFile page(qEnvironmentVariable("ZR_SOURCE_DIR") + QStringLiteral("/resources/man/zurivedizoduvu.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The routes section without its markup: macro names, font switches and quotes.
    const QString routes = QString::fromUtf8(page.readAll())
                               .section(QStringLiteral(".SH ROUTES"), 1)
                               .section(QStringLiteral("\n.SH "), 0, 0)
                               .remove(QRegularExpression(QStringLiteral(R"(^\.[A-Z]+ ?|\\f[BIRP]|")"),
                                                          QRegularExpression::MultilineOption));
    // The help is written to a stdio stream, so a memory stream catches it as text without a
    // temporary file.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    const std::string_view help[] = {"--help"};
    EXPECT_EQ(CommandLineOptions::answer(help, out), 0);
    // open_memstream sets the buffer and its size for good only on a flush or close, so the stream
    // is closed before either is read. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    const QString usage = QString::fromUtf8(buffer, qsizetype(size));
    std::free(buffer);

    for (const auto& [name, text] : {std::pair{"man page", routes}, std::pair{"usage", usage}}) {
        SCOPED_TRACE(name);
        QStringList named;
        // Matches lower-case routes such as "capture/area". The placeholder "settings/PANE" is
        // passed over because its second half is in capitals; the panes it stands for are tested
        // further down.
        static const QRegularExpression route(QStringLiteral(R"(\b[a-z]+/[a-z-]+\b)"));
        for (auto it = route.globalMatch(text); it.hasNext();)
            named << it.next().captured();
        // A lower bound, so that a section or pattern that finds nothing fails here instead of
        // letting the loop below pass without a check.
        EXPECT_GE(named.size(), 16) << named.join(", ").toStdString();
        for (const QString& r : named) {
            const auto action = ZuriVedizoduvuDeepLinkAction::fromUrl(QUrl("zurivedizoduvu://" + r));
            ASSERT_TRUE(action) << r.toStdString();
            // Compares two truth values, which tests both directions: a route under "settings/"
            // must open the settings, and no other named route may do so.
            EXPECT_EQ(action->kind == Kind::openSettings, r.startsWith("settings/")) << r.toStdString();
        }
        // The panes, listed after "panes:" in the page and in brackets in the usage.
        const QString list = text.contains(QStringLiteral("panes:"))
                                 ? text.section(QStringLiteral("panes:"), 1).section(u'.', 0, 0)
                                 : text.section(QStringLiteral("settings/PANE ("), 1).section(u')', 0, 0);
        // Line breaks and runs of spaces become one space, brackets around a name go, and the rest
        // is split at spaces, commas and "or". A text such as "menubar (tray), about or cloud"
        // gives menubar, tray, about and cloud.
        const QStringList panes = list.simplified().remove(u'(').remove(u')').split(
            QRegularExpression(QStringLiteral(R"([ ,]+(or )?)")), Qt::SkipEmptyParts);
        // Exactly 12 names, second names like "tray" included, in both texts. A pane name added to
        // the page and the usage changes this number.
        EXPECT_EQ(panes.size(), 12) << panes.join(" | ").toStdString();
        EXPECT_TRUE(panes.contains("tray") && panes.contains("menubar")) << panes.join(" | ").toStdString();
        for (const QString& pane : panes) {
            const auto action =
                ZuriVedizoduvuDeepLinkAction::fromUrl(QUrl("zurivedizoduvu://settings/" + pane));
            ASSERT_TRUE(action && action->kind == Kind::openSettings) << pane.toStdString();
            // The kind alone would not show a misspelt pane, since an unknown one opens the
            // settings too; only a filled tab proves that the name is known.
            EXPECT_TRUE(action->tab) << pane.toStdString();
        }
    }
}

TEST(DeepLinkAction, CombineFiles) {
    // The "~" in a file parameter stands for the home directory, so the test needs one whose path
    // it knows.
    TempHome home;
    const auto two = parse("zurivedizoduvu://combine?file=/tmp/a.png&File=~/b.png&other=/x");
    ASSERT_TRUE(two);
    // The files keep the order of the link, "File" counts as "file", and parameters of other names
    // are passed over.
    EXPECT_EQ(two->files,
              (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile(home.path() + "/b.png")}));
    // A file URL is taken as well as a plain path, and the path is cleaned: "/tmp/x/../a.png"
    // becomes "/tmp/a.png".
    EXPECT_EQ(parse("zurivedizoduvu://combine?file=file:///tmp/x/../a.png")->files,
              QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png")});
    // An empty "file=" adds no entry, and percent escapes are decoded, so "%20" arrives as a
    // space.
    EXPECT_EQ(parse("zurivedizoduvu://combine?file=&file=/tmp/a%20b.png")->files,
              QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.png")});
    // The log name carries the number of files, not their paths.
    EXPECT_EQ(parse("zurivedizoduvu://combine?file=/a&file=/b&file=/c")->logName(),
              QStringLiteral("openCombine(3)"));
}

class RecordingTargets : public UnbuiltDeepLinkTargets {
public:
    // One list for every call keeps the order between different targets, which is what the handler
    // test compares.
    QStringList calls;
    bool uploadsShown = false;
    void captureArea() override { calls << "captureArea"; }
    void openCombineImages(const QList<QUrl>& f) override {
        calls << QStringLiteral("combine:%1").arg(f.size());
    }
    void presentCombinePicker() override { calls << "picker"; }
    // Flips on each call and returns the new state, so that the first call reports the uploads as
    // shown and the second as hidden. The handler's next step depends on this answer.
    bool toggleCloudUploads() override {
        uploadsShown = !uploadsShown;
        calls << "uploads";
        return uploadsShown;
    }
    void openPreferencesWindow(std::optional<PreferencesTab> t) override {
        calls << QStringLiteral("settings:") + (t ? toRaw(*t) : QStringLiteral("nil"));
    }
    void activateApplication() override { calls << "activate"; }
};

TEST(DeepLinkHandler, GateParseLogDispatch) {
    TempHome home;
    RecordingLogger log;
    UserDefaults defaults(home.filePath("d.json"));
    RecordingTargets targets;
    ZuriVedizoduvuDeepLinkHandler handler(targets, defaults);

    // With the scheme switched off, the link reaches no target, and the single log entry tells why
    // and which URL it was.
    defaults.set(QStringLiteral("urlSchemeEnabled"), false);
    handler.handle(QUrl("zurivedizoduvu://capture/area"));
    EXPECT_TRUE(targets.calls.isEmpty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message,
              QStringLiteral("Ignored deeplink because URL scheme is disabled in preferences"));
    EXPECT_EQ(log.entries()[0].context->value("url"), QStringLiteral("zurivedizoduvu://capture/area"));

    defaults.set(QStringLiteral("urlSchemeEnabled"), QStringLiteral("no")); // text: enabled
    handler.handle(QUrl("zurivedizoduvu://capture/area"));
    // A missing setting counts as enabled, so the links below are handled.
    defaults.remove(QStringLiteral("urlSchemeEnabled"));
    handler.handle(QUrl("zurivedizoduvu://combine?file=/a.png"));
    handler.handle(QUrl("zurivedizoduvu://combine?file=/a.png&file=/b.png"));
    handler.handle(QUrl("zurivedizoduvu://uploads"));
    handler.handle(QUrl("zurivedizoduvu://uploads"));
    handler.handle(QUrl("zurivedizoduvu://settings/cloud"));
    handler.handle(QUrl("zurivedizoduvu://nope"));
    // One file is too few to combine, so that link opens the picker, while two are passed on
    // directly. Activation follows the picker, the combine window and uploads that have become
    // visible. The second "uploads" hides them again, so no "activate" comes after it.
    EXPECT_EQ(targets.calls, (QStringList{"captureArea", "picker", "activate", "combine:2", "activate",
                                          "uploads", "activate", "uploads", "settings:cloud"}));
    const auto warnings = log.entries("Ignored unsupported deeplink");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(*warnings[0].context,
              (LogContext{{"host", "nope"}, {"path", ""}, {"scheme", "zurivedizoduvu"}}));
    // Six of the eight links sent: the one stopped by the setting and the unsupported "nope" do
    // not count as handled.
    EXPECT_EQ(log.entries("Handling deeplink").size(), 6u);
}

TEST(LaunchRequest, ArgumentsAndWireFormat) {
    const LaunchRequest r = LaunchArguments::requestFrom(
        {"--flag", "zurivedizoduvu://capture/area", "shot.png", "/abs/x.png", "file:///tmp/y.png"}, "/work");
    // "--flag" ends up neither as a link nor as a file.
    EXPECT_EQ(r.urls, QList<QUrl>{QUrl("zurivedizoduvu://capture/area")});
    // Relative names are resolved against the working folder given as the second argument, and a
    // file URL becomes a plain path. The running instance may have another working folder, so only
    // absolute paths are sent to it.
    EXPECT_EQ(r.files, (QStringList{"/work/shot.png", "/abs/x.png", "/tmp/y.png"}));
    EXPECT_EQ(LaunchRequest::decode(r.encode()), r);
    // A request with nothing in it is a reopen, and it must survive encoding as one.
    EXPECT_TRUE(LaunchRequest::decode(LaunchRequest{}.encode())->isReopen());
    // After "--" nothing is an option, a second "--" included.
    const LaunchRequest ended =
        LaunchArguments::requestFrom({"--dock-action=settings", "--", "-x.png", "--dock-action=settings",
                                      "--", "zurivedizoduvu://settings"},
                                     "/work");
    EXPECT_EQ(ended.files, (QStringList{"/work/-x.png", "/work/--dock-action=settings", "/work/--"}));
    EXPECT_EQ(ended.dockActions, QList<DockMenuAction>{DockMenuAction::preferences});
    // The end of options does not stop links from being recognised: one of our scheme after "--"
    // is still a URL, not a file.
    EXPECT_EQ(ended.urls, QList<QUrl>{QUrl("zurivedizoduvu://settings")});
    // A session manager's restart: the id after "-session" is no file, whatever it looks like.
    const auto restarted = LaunchRequest::parseArguments({"-session", "10ab_17_2", "shot.png"}, "/work");
    EXPECT_EQ(restarted.request.files, QStringList{"/work/shot.png"});
    EXPECT_EQ(restarted.sessionId, QString("10ab_17_2"));
    // The argument after "-session" is used up even when it looks like a file or an option, so
    // nothing is left to open and the launch is a plain reopen.
    EXPECT_TRUE(LaunchRequest::parseArguments({"-session", "-x.png"}, "/work").request.isReopen());
    EXPECT_FALSE(LaunchRequest::parseArguments({"--", "-session", "a.png"}, "/work").sessionId);

    // One bad part refuses the whole message: text that is not JSON, another version, a foreign
    // scheme, a relative path, an entry of the wrong type or missing lists.
    const char* rejected[] = {
        "not json", R"({"v":2,"urls":[],"files":[]})", R"({"v":1,"urls":["https://evil"],"files":[]})",
        R"({"v":1,"urls":[],"files":["relative/path"]})", R"({"v":1,"urls":[1],"files":[]})",
        // Qt's resource paths count as absolute, and cleaning this one leaves the relative "a.g"
        R"({"v":1,"urls":[],"files":["::/../a.g"]})",
        // our scheme, but no URL: it would travel on as an empty text
        R"({"v":1,"urls":["zurivedizoduvu://capture]/area"],"files":[]})", R"({"v":1})"};
    for (const char* bad : rejected)
        EXPECT_FALSE(LaunchRequest::decode(bad)) << bad;
    EXPECT_FALSE(LaunchRequest::decode(QByteArray(LaunchRequest::maxEncodedSize + 1, ' ')));
}

TEST(LaunchRequest, WebAddressesAreNoFilesAndDockActionsTravel) {
    TempHome home;
    // The file must exist before the arguments are parsed, because "odd:name.png" also reads as a
    // URL with the scheme "odd", and its existence decides the matter.
    writeTestFile(home.filePath("odd:name.png"), "x");
    RecordingLogger log;
    const LaunchRequest r =
        LaunchArguments::requestFrom({"https://example.com/a.png?token=secret", "mailto:someone@example.com",
                                      "odd:name.png", "--dock-action=image-to-text", "--dock-action=nope"},
                                     home.path());
    EXPECT_EQ(r.files, QStringList{home.filePath("odd:name.png")}) << "an existing file keeps its name";
    EXPECT_EQ(LaunchArguments::requestFrom({":notes.png"}, home.path()).files,
              QStringList{home.path() + "/:notes.png"})
        << "a name that starts with a colon is a file in the working folder";
    EXPECT_EQ(r.dockActions, QList<DockMenuAction>{DockMenuAction::imageToText});
    const auto dropped = log.entries("Ignored launch argument of another URL scheme");
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(*dropped[0].context, (LogContext{{"scheme", "https"}})) << "the URL itself is not logged";
    EXPECT_EQ(log.entries("Ignored unknown Dock menu action").size(), 1u);
    EXPECT_FALSE(r.isReopen());
    // The launcher's parse logs nothing and lists what it left out.
    using Ignored = LaunchRequest::IgnoredArgument;
    const auto parsed = LaunchRequest::parseArguments({"mailto:a@b.c", "--dock-action=nope"}, home.path());
    // For an address of another scheme, the entry keeps the scheme alone, as the log line does,
    // while an unknown Dock action is kept by name.
    EXPECT_EQ(parsed.ignored, (QList<Ignored>{{Ignored::Reason::otherScheme, "mailto"},
                                              {Ignored::Reason::unknownDockAction, "nope"}}));
    // A URL of ours that does not parse is left out; the rest of the launch still goes through.
    const auto broken = LaunchRequest::parseArguments(
        {"zurivedizoduvu://capture]/area", "zurivedizoduvu://history"}, home.path());
    EXPECT_EQ(broken.ignored,
              (QList<Ignored>{{Ignored::Reason::malformedUrl, "zurivedizoduvu://capture]/area"}}));
    EXPECT_EQ(broken.request.urls, QList<QUrl>{QUrl("zurivedizoduvu://history")});
    EXPECT_EQ(LaunchRequest::decode(broken.request.encode()), broken.request);
    // A file name that is not UTF-8, as the process's bytes or as a file URL, is refused rather
    // than turned into another name (U+FFFD in its place could name another file); a valid one
    // beside it still opens.
    const auto undecodable = LaunchRequest::parseProcessArguments(
        QList<QByteArray>{"/tmp/shot\xff.png", "file:///tmp/clip%C3%28.mov", "/tmp/caf\xc3\xa9.png",
                          "file:///tmp/%C3%A9t%C3%A9.png"},
        home.path());
    EXPECT_EQ(undecodable.request.files, (QStringList{"/tmp/caf\u00e9.png", "/tmp/\u00e9t\u00e9.png"}));
    // In "%C3%28" the byte C3 starts a two-byte character, but 28 is a plain "(" and cannot
    // complete it. The stray byte is therefore shown as "\xc3" and the bracket as itself. The list
    // does not follow the arguments: the clip, given second, comes first.
    EXPECT_EQ(undecodable.ignored,
              (QList<Ignored>{{Ignored::Reason::undecodableName, "/tmp/clip\\xc3(.mov"},
                              {Ignored::Reason::undecodableName, "/tmp/shot\\xff.png"}}));
    // The refused names travel to the running instance, which tells the user; alone they are no
    // reopen. A name with a control character is no request of ours.
    EXPECT_EQ(undecodable.request.unopenedNames, (QStringList{"/tmp/clip\\xc3(.mov", "/tmp/shot\\xff.png"}));
    EXPECT_EQ(LaunchRequest::decode(undecodable.request.encode()), undecodable.request);
    LaunchRequest onlyRefused;
    onlyRefused.unopenedNames = {"/tmp/shot\\xff.png"};
    EXPECT_FALSE(onlyRefused.isReopen());
    EXPECT_FALSE(LaunchRequest::decode(R"({"v":1,"urls":[],"files":[],"unopened":["a\nb"]})"));
    EXPECT_FALSE(LaunchRequest::decode(R"({"v":1,"urls":[],"files":[],"unopened":"a"})"));
    // Still the one line from the first parse, although "--dock-action=nope" has been parsed again
    // since, by the parser that only lists what it ignores.
    EXPECT_EQ(log.entries("Ignored unknown Dock menu action").size(), 1u);
    EXPECT_EQ(LaunchRequest::decode(r.encode()), r);
    // Stricter than the command line: there an unknown Dock action is skipped and the rest goes
    // on, while in a message it refuses the whole request.
    EXPECT_FALSE(LaunchRequest::decode(R"({"v":1,"urls":[],"files":[],"dockActions":["nope"]})"));
    EXPECT_FALSE(LaunchRequest::decode(R"({"v":1,"urls":[],"files":[],"dockActions":"settings"})"));
}

// Only a session id of the form session managers write is kept: a long one (libSM's own buffers)
// or one that is not UTF-8 (it was once left out as a file name, and the next argument became
// the id) starts the application without an id, and the arguments after it keep their meaning.
TEST(LaunchRequest, OnlyASessionIdOfTheFormSessionManagersWriteIsKept) {
    using Ignored = LaunchRequest::IgnoredArgument;
    struct Case {
        QList<QByteArray> arguments;
        std::optional<QString> id;
        QStringList files;
        // True when the id is expected to be turned down, which must leave exactly one entry among
        // the ignored arguments.
        bool refused;
    };
    const QByteArray libSm = "10a0b0c0d000170000000000000012340001";
    // The rows with "shot.png" behind a refused id show that the id's place is used up all the
    // same: the file is opened, and the bad id is neither a file nor shifts the next argument into
    // its place.
    const Case cases[] = {
        {{"-session", libSm}, QString::fromLatin1(libSm), {}, false},
        {{"-session", libSm + "_1700000000_1", "shot.png"},
         QString::fromLatin1(libSm + "_1700000000_1"),
         {"/work/shot.png"},
         false},
        {{"-session", QByteArray(2000, '1')}, std::nullopt, {}, true},
        {{"-session", QByteArray(129, 'a')}, std::nullopt, {}, true},
        {{"-session", "10\xff\xfe", "shot.png"}, std::nullopt, {"/work/shot.png"}, true},
        {{"-session", "10ab cd", "shot.png"}, std::nullopt, {"/work/shot.png"}, true},
        {{"-session", "../../etc", "shot.png"}, std::nullopt, {"/work/shot.png"}, true},
        {{"-session", "", "shot.png"}, std::nullopt, {"/work/shot.png"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').left(80).toStdString());
        const auto parsed = LaunchRequest::parseProcessArguments(c.arguments, "/work");
        EXPECT_EQ(parsed.sessionId, c.id);
        EXPECT_EQ(parsed.request.files, c.files);
        EXPECT_TRUE(parsed.request.unopenedNames.isEmpty()) << "the id was taken for a file";
        ASSERT_EQ(parsed.ignored.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(parsed.ignored.first().reason, Ignored::Reason::malformedSessionId);
            // The reported value is cut, so the id of 2000 digits does not end up in a message at
            // full length.
            EXPECT_LE(parsed.ignored.first().value.size(), 64);
        }
    }
}

LaunchRequest historyRequest() {
    LaunchRequest request;
    request.urls = {QUrl("zurivedizoduvu://history")};
    return request;
}

// Sends `request` as a later launch does and answers what `instance` received; empty when the
// launch was not answered. The client blocks on the acknowledgement, so it runs beside the loop.
std::vector<LaunchRequest> forwardAndReceive(SingleInstance& instance, const QString& path,
                                             const LaunchRequest& request) {
    // Set up before the client starts, so that no request can arrive uncounted.
    QSignalSpy spy(&instance, &SingleInstance::requestReceived);
    bool delivered = false;
    // The plain bool needs no lock: the client writes it, and this thread reads it only after the
    // join.
    std::thread client([&] { delivered = LaunchForwarding::forward(path, request); });
    waitUntil([&] { return !spy.isEmpty(); });
    client.join();
    std::vector<LaunchRequest> received;
    // Without an acknowledgement the result stays empty even if the signal was seen, so a size of
    // 1 proves both the receipt and the answer.
    if (delivered)
        for (const QList<QVariant>& signal : spy)
            received.push_back(signal.at(0).value<LaunchRequest>());
    return received;
}

TEST(SingleInstance, ASecondLaunchHandsItsRequestToTheFirst) {
    TempHome home;
    const QString path = home.filePath("instance.socket");
    SingleInstance first(path);
    ASSERT_EQ(first.listen(), SingleInstance::Election::primary);
    SingleInstance second(path);
    // The first instance stays alive and listening here, so the second has to lose the election
    // for the same path.
    EXPECT_EQ(second.listen(), SingleInstance::Election::anotherInstance);

    const LaunchRequest request = historyRequest();
    const std::vector<LaunchRequest> received = forwardAndReceive(first, path, request);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front(), request);
    // The socket is private to the user.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
}

// Sends raw bytes to the socket and waits until the server has dealt with them.
void sendRaw(const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path);
    // ASSERT_TRUE needs a function that returns void, and a failure leaves just this helper, not
    // the test that called it.
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes);
    socket.flush();
    QElapsedTimer t;
    t.start();
    // Server and client share this thread, so each round gives both a turn: processEvents lets the
    // server read and close, and waitForDisconnected lets the client notice. The loop ends when
    // the server hangs up, or after three seconds.
    while (socket.state() == QLocalSocket::ConnectedState && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForDisconnected(10);
    }
}

// The running instance in a home of its own, with the lines it logs.
struct ListeningInstance {
    // The order of the members matters. The path needs the home, the instance needs the path, and
    // listening comes last. Destruction runs backwards, so the instance is gone before the logger
    // and the home directory.
    TempHome home;
    RecordingLogger log;
    QString path = home.filePath("instance.socket");
    SingleInstance instance{path};
    // A constructor cannot use the test's assertions, so the result is kept, and each test asserts
    // it first.
    bool listening = instance.listen() == SingleInstance::Election::primary;
};

TEST(SingleInstance, MalformedAndOversizedMessagesAreRejectedWithALogLine) {
    ListeningInstance l;
    ASSERT_TRUE(l.listening);
    // The names bind by position, so they must follow the order of the struct's members. They are
    // references to the members, not copies.
    auto& [home, log, path, instance, listening] = l;
    QSignalSpy spy(&instance, &SingleInstance::requestReceived);
    const QByteArray junk = "{\"v\":1,\"urls\":[\"https://elsewhere\"],\"files\":[]}";
    // A message is a length of four bytes, most significant first, followed by the JSON. The junk
    // is 47 bytes long, so its header is 00 00 00 2f.
    QByteArray framed(4, 0);
    qToBigEndian<quint32>(junk.size(), framed.data());
    sendRaw(path, framed + junk);
    QByteArray huge(4, 0);
    // The header announces 10 MiB, but only 1024 bytes follow, so the refusal must come from the
    // announced length and not from a body received in full.
    qToBigEndian<quint32>(10 * 1024 * 1024, huge.data());
    sendRaw(path, huge + QByteArray(1024, 'x'));
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(log.entries("Rejected malformed launch request").size(), 1u);
    EXPECT_EQ(log.entries("Rejected oversized launch request").size(), 1u);
}

// Another process opening hundreds of idle connections keeps four at most, each for two seconds
// at most: the launch of anybody else is still answered, and the flood is logged once.
TEST(SingleInstance, AFloodOfIdleConnectionsFromOneProcessIsCappedAndTimedOut) {
    ListeningInstance l;
    ASSERT_TRUE(l.listening);
    auto& [home, log, path, instance, listening] = l;
    // The limit counts connections per process, so the flood comes from a child. Made in the test
    // itself, the idle connections would use up the share of the launch sent further down.
    QProcess flood;
    flood.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import socket, sys, time\n"
                                "s = [socket.socket(socket.AF_UNIX) for _ in range(300)]\n"
                                "for c in s: c.connect(sys.argv[1])\n"
                                "print('open', flush=True)\n"
                                "time.sleep(30)\n"),
                 path});
    ASSERT_TRUE(flood.waitForStarted());
    QByteArray said;
    // The child prints "open" only after all 300 connections are made. The loop has to keep
    // running meanwhile so that the server can accept them, which is why the output is read in
    // short waits of 10 ms.
    ASSERT_TRUE(waitUntil(
        [&] {
            flood.waitForReadyRead(10);
            said += flood.readAllStandardOutput();
            return said.contains("open");
        },
        10000))
        << flood.readAllStandardError().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return log.contains("Rejected launch connections over the per-process limit"); }));
    EXPECT_EQ(forwardAndReceive(instance, path, historyRequest()).size(), 1u);
    EXPECT_EQ(log.entries("Rejected launch connections over the per-process limit").size(), 1u);
    // The child would sleep for 30 seconds to hold its connections open, so it is ended here and
    // waited for before its QProcess goes away.
    flood.kill();
    flood.waitForFinished();
}

TEST(SingleInstance, AStaleSocketFileIsTakenOver) {
    TempHome home;
    const QString path = home.filePath("instance.socket");
    // A plain file at the socket's path plays the one left behind by an instance that is gone.
    // Nobody holds the lock, so it must not stop the new instance from listening.
    writeTestFile(path, "");
    SingleInstance instance(path);
    EXPECT_EQ(instance.listen(), SingleInstance::Election::primary);
    EXPECT_FALSE(LaunchForwarding::forward(home.filePath("none.socket"), LaunchRequest{}));
    // With no path to listen on there is no election to win or lose, which is a result of its own.
    EXPECT_EQ(SingleInstance(QString()).listen(), SingleInstance::Election::unavailable);
}

// A request sent whole but never acknowledged may still be carried out: the launcher must not
// start the application to send it again, while a refused connection leaves that to it.
TEST(SingleInstance, AnUnansweredRequestIsToldApartFromOneNeverSent) {
    TempHome home;
    const QString path = home.filePath("silent.socket");
    EXPECT_EQ(LaunchForwarding::send(path, LaunchRequest{}), LaunchForwarding::Delivery::notSent);
    QLocalServer silent; // takes connections and reads, never answers
    ASSERT_TRUE(silent.listen(path));
    QByteArray received;
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = silent.nextPendingConnection();
        // The socket pointer is captured by value because it is a local of the outer handler,
        // which has returned by the time data arrives; the buffer outlives both and is captured by
        // reference.
        QObject::connect(s, &QLocalSocket::readyRead, [&received, s] { received += s->readAll(); });
    });
    LaunchRequest request;
    request.urls = {QUrl("zurivedizoduvu://capture/fullscreen")};
    // Starts as delivered, the one result that must not come out, so an outcome that is never set
    // fails the test.
    std::atomic<LaunchForwarding::Delivery> outcome = LaunchForwarding::Delivery::delivered;
    std::atomic<bool> done = false;
    std::thread client([&] {
        outcome = LaunchForwarding::send(path, request, 300);
        // Set after the outcome, so once the waiting thread sees it, the outcome is in place.
        done = true;
    });
    // The client has to give up by itself, since no answer comes. Waiting here keeps the event
    // loop running, without which the silent server would not take the connection or read the
    // request.
    waitUntil([&] { return done.load(); });
    client.join();
    EXPECT_EQ(outcome, LaunchForwarding::Delivery::unanswered);
    // The first four bytes are the length header; behind them the request must have arrived
    // complete, which is what sets this case apart from one never sent.
    EXPECT_EQ(received.mid(4), request.encode());
}

// Election is the lock, not a look at the socket: a launch that holds the lock but does not
// listen yet still wins, and the request of a later launch waits for it to listen.
TEST(SingleInstance, TheLockHolderIsTheRunningInstanceBeforeItListens) {
    TempHome home;
    const QString path = home.filePath("instance.socket");
    const int held =
        ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so this descriptor conflicts with the one the
    // instance opens, even within one process. That lets the test play the other launch. LOCK_NB
    // makes a lock that is already taken fail at once instead of hanging the test.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    SingleInstance late(path);
    EXPECT_EQ(late.listen(), SingleInstance::Election::anotherInstance);
    EXPECT_FALSE(QFileInfo::exists(path)) << "the loser never binds the socket";
    ::close(held);

    // Closing the only descriptor has released the lock, so this instance can win on the same
    // path.
    SingleInstance winner(path);
    std::atomic<bool> delivered = false;
    // Started before any socket exists at the path, so the client has to keep trying until the
    // winner listens.
    std::thread client([&] { delivered = LaunchForwarding::forward(path, LaunchRequest{}, 2000, 5000); });
    QThread::msleep(200); // the client is already waiting when the winner starts to listen
    ASSERT_EQ(winner.listen(), SingleInstance::Election::primary);
    // The spy can come after listen, because the waiting connection is served only when the event
    // loop runs in the wait below.
    QSignalSpy spy(&winner, &SingleInstance::requestReceived);
    waitUntil([&] { return !spy.isEmpty(); });
    client.join();
    EXPECT_TRUE(delivered);
}

} // namespace
