#include "App/Launch/LaunchRequest.h"

#include "App/Launch/CommandLineOptions.h"
#include "Platform/Foundation/LocalFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace {
bool isOurScheme(const QString& text) {
    return text.startsWith(QLatin1String("zurivedizoduvu:"), Qt::CaseInsensitive);
}

// "https://…", "mailto:…": a scheme name and a colon before anything else.
std::optional<QString> urlScheme(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

// Only "/…" names a local file: Qt also counts ":…" (its resource paths) as absolute, and cleaning
// ":::/../a" leaves the relative "a".
bool isLocalAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

QString localPath(const QString& workingDirectory, const QString& arg) {
    if (isLocalAbsolute(arg))
        return QDir::cleanPath(arg);
    return QDir::cleanPath(workingDirectory + QLatin1Char('/') + arg);
}
} // namespace

LaunchRequest::ParsedArguments LaunchRequest::parseArguments(const QStringList& arguments,
                                                             const QString& workingDirectory) {
    ParsedArguments parsed;
    LaunchRequest& request = parsed.request;
    bool optionsEnded = false;
    const QString sessionOption = QString::fromLatin1(CommandLineOptions::sessionArgument.data(),
                                                      qsizetype(CommandLineOptions::sessionArgument.size()));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == sessionOption) {
            // The id is no file, whatever it looks like.
            if (i + 1 < arguments.size()) {
                const QString& id = arguments[++i];
                if (isSessionId(id))
                    parsed.sessionId = id;
                else
                    parsed.ignored.append({IgnoredArgument::Reason::malformedSessionId, id.left(64)});
            }
            continue;
        }
        if (arg.isEmpty())
            continue;
        if (!optionsEnded && arg.startsWith(dockActionOption)) {
            const QString name = arg.mid(dockActionOption.size());
            if (const auto action = fromRaw<DockMenuAction>(name))
                request.dockActions.append(*action);
            else
                parsed.ignored.append({IgnoredArgument::Reason::unknownDockAction, name});
            continue;
        }
        if (!optionsEnded && arg.startsWith(QLatin1Char('-')))
            continue; // options are the process's own business
        if (isOurScheme(arg)) {
            const QUrl url(arg, QUrl::TolerantMode);
            if (url.isValid())
                request.urls.append(url);
            else // it would travel as an empty text, which the running instance refuses
                parsed.ignored.append({IgnoredArgument::Reason::malformedUrl, arg});
            continue;
        }
        const QUrl asUrl(arg);
        if (asUrl.isLocalFile()) {
            if (const auto path = LocalFileName::fromUrl(asUrl))
                request.files.append(QDir::cleanPath(*path));
            else {
                const QString shown = LocalFileName::shown(LocalFileName::bytesOf(asUrl));
                parsed.ignored.append({IgnoredArgument::Reason::undecodableName, shown});
                request.unopenedNames.append(shown);
            }
            continue;
        }
        const QString path = localPath(workingDirectory, arg);
        // A web address is no file; only an existing file whose name looks like one is opened.
        if (const auto scheme = urlScheme(arg); scheme && !QFileInfo::exists(path)) {
            parsed.ignored.append({IgnoredArgument::Reason::otherScheme, *scheme});
            continue;
        }
        request.files.append(path);
    }
    return parsed;
}

LaunchRequest::ParsedArguments LaunchRequest::parseProcessArguments(const QList<QByteArray>& arguments,
                                                                    const QString& workingDirectory) {
    QStringList texts;
    QList<IgnoredArgument> undecodable;
    const QByteArray sessionOption(CommandLineOptions::sessionArgument.data(),
                                   qsizetype(CommandLineOptions::sessionArgument.size()));
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        optionsEnded = optionsEnded || argument == "--";
        // A session id that is not UTF-8 is still the id, never a file: left out, it would shift
        // the next argument into its place. Shown with its other bytes as \xNN, it is refused.
        if (!optionsEnded && i > 0 && arguments[i - 1] == sessionOption && !LocalFileName::isUtf8(argument)) {
            texts.append(LocalFileName::shown(argument));
            continue;
        }
        if (LocalFileName::isUtf8(argument))
            texts.append(QString::fromUtf8(argument));
        else
            undecodable.append({IgnoredArgument::Reason::undecodableName, LocalFileName::shown(argument)});
    }
    ParsedArguments parsed = parseArguments(texts, workingDirectory);
    parsed.ignored += undecodable;
    for (const IgnoredArgument& name : undecodable)
        parsed.request.unopenedNames.append(name.value);
    return parsed;
}

bool LaunchRequest::isSessionId(const QString& id) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    return form.match(id).hasMatch();
}

QByteArray LaunchRequest::encode() const {
    QJsonArray u, f, d;
    for (const QUrl& url : urls)
        u.append(url.toString(QUrl::FullyEncoded));
    for (const QString& file : files)
        f.append(file);
    for (DockMenuAction action : dockActions)
        d.append(toRaw(action));
    QJsonObject o{{QStringLiteral("v"), 1},
                  {QStringLiteral("urls"), u},
                  {QStringLiteral("files"), f},
                  {QStringLiteral("dockActions"), d}};
    if (!unopenedNames.isEmpty())
        o.insert(QStringLiteral("unopened"), QJsonArray::fromStringList(unopenedNames));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<LaunchRequest> LaunchRequest::decode(const QByteArray& data) {
    if (data.size() > maxEncodedSize)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("v")).toInt() != 1 || !o.value(QStringLiteral("urls")).isArray() ||
        !o.value(QStringLiteral("files")).isArray())
        return std::nullopt;
    LaunchRequest request;
    // Named and const, so that reading them shares the document's arrays instead of detaching
    // a copy of each.
    const QJsonArray urls = o.value(QStringLiteral("urls")).toArray();
    const QJsonArray files = o.value(QStringLiteral("files")).toArray();
    for (const auto& v : urls) {
        if (!v.isString() || !isOurScheme(v.toString()))
            return std::nullopt;
        const QUrl url(v.toString(), QUrl::TolerantMode);
        if (!url.isValid())
            return std::nullopt;
        request.urls.append(url);
    }
    for (const auto& v : files) {
        if (!v.isString() || !isLocalAbsolute(v.toString()) || v.toString().contains(QChar(0)))
            return std::nullopt;
        request.files.append(QDir::cleanPath(v.toString()));
    }
    const QJsonValue dock = o.value(QStringLiteral("dockActions"));
    if (!dock.isUndefined() && !dock.isArray())
        return std::nullopt;
    const QJsonArray dockActions = dock.toArray();
    for (const auto& v : dockActions) {
        const auto action = v.isString() ? fromRaw<DockMenuAction>(v.toString()) : std::nullopt;
        if (!action)
            return std::nullopt;
        request.dockActions.append(*action);
    }
    // Names only shown, never opened: any text without control characters.
    const QJsonValue unopened = o.value(QStringLiteral("unopened"));
    if (!unopened.isUndefined() && !unopened.isArray())
        return std::nullopt;
    const QJsonArray unopenedNames = unopened.toArray();
    for (const auto& v : unopenedNames) {
        if (!v.isString() ||
            std::ranges::any_of(v.toString(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return std::nullopt;
        request.unopenedNames.append(v.toString());
    }
    return request;
}
