/*
 * Turns a deep-link URL into an optional action value and gives that action a short text form for
 * logs. The host and path are joined into one lowercase route, which is looked up in a fixed alias
 * table first and then tested against the settings and preferences prefixes. Query items matter
 * for just two kinds: the file list for combining images and the tab for settings. Nothing is
 * executed here; an unknown scheme or route yields nullopt, and the caller decides what to do with
 * the result.
 */
#include "ZuriVedizoduvuDeepLinkAction.h"

#include "Platform/Foundation/AppPaths.h"

#include <QDir>

using Kind = ZuriVedizoduvuDeepLinkAction::Kind;

namespace {

// Ties one action kind to the spellings that select it. Spellings must be lowercase with no
// leading or trailing slash, because fromUrl compares them for equality with a route already in
// that shape.
struct Route {
    Kind kind;
    QStringList routes;
};

// The table is built on the first call and then reused. fromUrl takes the first row containing the
// route, so an alias repeated in a later row would never be reached.
const QList<Route>& routeTable() {
    static const QList<Route> table{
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
    };
    return table;
}

// An absent value and an empty one are distinct: "tab" leaves value as nullopt, while "tab=" gives
// it an empty string.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};

// Keeps items in URL order, duplicates included. Just the first "=" separates name from value, so
// "a=b=c" gives the name "a" and the value "b=c".
QList<QueryItem> queryItems(const QUrl& url) {
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    // The query stays encoded until it has been split, so an escaped separator remains part of its
    // value: "file=a%26b.png" is one item with the value "a&b.png". Decoding first would cut it at
    // the ampersand.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& part : query.split(QLatin1Char('&'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        QueryItem item;
        // Percent decoding leaves "+" as it is, so a space has to arrive as %20.
        item.name = QUrl::fromPercentEncoding(part.left(eq < 0 ? part.size() : eq).toUtf8());
        if (eq >= 0)
            item.value = QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
        items.append(item);
    }
    return items;
}

// Collects the "file" items in order, without removing duplicates or checking that the files
// exist. A value may be a file URL or a plain path; missing and empty values are skipped.
QList<QUrl> combineFileUrls(const QList<QueryItem>& items) {
    QList<QUrl> files;
    for (const QueryItem& item : items) {
        if (item.name.toLower() != QLatin1String("file") || !item.value || item.value->isEmpty())
            continue;
        const QString value = *item.value;
        const QUrl asUrl(value, QUrl::StrictMode);
        // A plain path such as "/tmp/a.png" can also parse as a valid URL, but with an empty
        // scheme, so the scheme test is what sends it on to the path handling below.
        if (asUrl.isValid() && asUrl.scheme() == QLatin1String("file")) {
            files.append(asUrl.adjusted(QUrl::NormalizePathSegments));
            continue;
        }
        // Only "~" alone or a leading "~/" is expanded. For "~/x.png", mid(1) keeps the slash,
        // giving the home directory followed by "/x.png".
        QString path = value;
        if (path == QLatin1String("~"))
            path = AppPaths::homeDir();
        else if (path.startsWith(QLatin1String("~/")))
            path = AppPaths::homeDir() + path.mid(1);
        // Relative paths are resolved against the process's current directory, so the result
        // depends on where the program runs. An absolute path is unaffected by it, and cleanPath
        // then folds "." and ".." segments.
        files.append(QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    }
    return files;
}

} // namespace

// Matches the whole name, ignoring case but not trimming spaces: "Menu-Bar" finds menuBar, while
// an empty or unknown name gives nullopt. The aliases must therefore be lowercase.
std::optional<PreferencesTab> ZuriVedizoduvuDeepLinkAction::preferencesTab(const QString& name) {
    using T = PreferencesTab;
    static const QList<std::pair<T, QStringList>> aliases{
        {T::general, {"general"}},
        {T::menuBar, {"tray", "menubar", "menu-bar"}},
        {T::capture, {"capture", "screenshots", "screenshot"}},
        {T::annotate, {"annotate", "annotation", "annotations"}},
        {T::quickAccess, {"quick-access", "quickaccess"}},
        {T::history, {"history"}},
        {T::shortcuts, {"shortcuts", "keyboard-shortcuts"}},
        {T::permissions, {"permissions", "privacy"}},
        {T::cloud, {"cloud", "uploads"}},
        {T::advanced, {"advanced", "configuration", "config", "toml"}},
        {T::about, {"about"}},
    };
    const QString lower = name.toLower();
    for (const auto& [tab, names] : aliases)
        if (names.contains(lower))
            return tab;
    return std::nullopt;
}

// Returns nullopt for a foreign scheme or an unmatched route. An unknown settings pane is no
// failure: the action is still returned, with its tab unset.
std::optional<ZuriVedizoduvuDeepLinkAction> ZuriVedizoduvuDeepLinkAction::fromUrl(const QUrl& url) {
    if (url.scheme().toLower() != QLatin1String("zurivedizoduvu"))
        return std::nullopt;
    QStringList segments;
    // Skipping empty parts makes leading, doubled and trailing slashes irrelevant to the route.
    for (const QString& s : url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << s.toLower();
    QStringList routeParts;
    const QString host = url.host().toLower();
    if (!host.isEmpty())
        routeParts << host;
    routeParts << segments;
    const QString route = routeParts.join(QLatin1Char('/'));
    const QList<QueryItem> items = queryItems(url);

    for (const Route& r : routeTable()) {
        if (!r.routes.contains(route))
            continue;
        ZuriVedizoduvuDeepLinkAction action;
        action.kind = r.kind;
        if (r.kind == Kind::openCombineImages)
            action.files = combineFileUrls(items);
        return action;
    }
    // The slash in the prefix tests keeps a route such as "settingsfoo" from matching, while
    // anything below "settings/" is accepted.
    if (route == QLatin1String("settings") || route == QLatin1String("preferences") ||
        route.startsWith(QLatin1String("settings/")) || route.startsWith(QLatin1String("preferences/"))) {
        ZuriVedizoduvuDeepLinkAction action;
        action.kind = Kind::openSettings;
        std::optional<QString> paneName;
        // The first item named "tab" settles the search, even when it has no value; later ones are
        // ignored.
        for (const QueryItem& item : items)
            if (item.name.toLower() == QLatin1String("tab")) {
                if (item.value)
                    paneName = item.value->toLower();
                break;
            }
        // The path is a fallback for a missing tab value: with the host "settings", "/cloud"
        // selects cloud, but "/cloud?tab=about" selects about. An empty "tab=" still counts as
        // given, so it blocks the fallback and leaves the tab unset.
        if (!paneName && !segments.isEmpty())
            paneName = segments.first();
        if (paneName)
            action.tab = preferencesTab(*paneName);
        return action;
    }
    return std::nullopt;
}

// The switch has no default, so compilers that check enum switches can report a newly added kind
// left out here. A value outside the listed cases falls through to the empty string.
QString toRaw(Kind kind) {
    switch (kind) {
    case Kind::captureFullscreen:
        return QStringLiteral("captureFullscreen");
    case Kind::captureArea:
        return QStringLiteral("captureArea");
    case Kind::captureRepeatArea:
        return QStringLiteral("captureRepeatArea");
    case Kind::captureApplication:
        return QStringLiteral("captureApplication");
    case Kind::captureActiveWindow:
        return QStringLiteral("captureActiveWindow");
    case Kind::captureAreaAnnotate:
        return QStringLiteral("captureAreaAnnotate");
    case Kind::captureScrolling:
        return QStringLiteral("captureScrolling");
    case Kind::captureOCR:
        return QStringLiteral("captureOCR");
    case Kind::captureSmartElement:
        return QStringLiteral("captureSmartElement");
    case Kind::captureObjectCutout:
        return QStringLiteral("captureObjectCutout");
    case Kind::recordScreen:
        return QStringLiteral("recordScreen");
    case Kind::recordApplication:
        return QStringLiteral("recordApplication");
    case Kind::openAnnotate:
        return QStringLiteral("openAnnotate");
    case Kind::openCombineImages:
        return QStringLiteral("openCombineImages");
    case Kind::openVideoEditor:
        return QStringLiteral("openVideoEditor");
    case Kind::openCloudUploads:
        return QStringLiteral("openCloudUploads");
    case Kind::openHistory:
        return QStringLiteral("openHistory");
    case Kind::showShortcutList:
        return QStringLiteral("showShortcutList");
    case Kind::openSettings:
        return QStringLiteral("openSettings");
    }
    return {};
}

// Two kinds carry a detail. Combining logs the number of files rather than their paths, as in
// "openCombine(3)", and settings logs the tab, or "nil" both when none was requested and when the
// name was not recognised.
QString ZuriVedizoduvuDeepLinkAction::logName() const {
    if (kind == Kind::openCombineImages)
        return QStringLiteral("openCombine(%1)").arg(files.size());
    if (kind == Kind::openSettings)
        return QStringLiteral("openSettings(%1)").arg(tab ? toRaw(*tab) : QStringLiteral("nil"));
    return toRaw(kind);
}
