/*
 * Builds the file names of captures and finds free paths for them. The template from the settings
 * gets its tokens filled in, is split at slashes into folders and a file name, and each part is
 * cleaned; if nothing is left, a name made of type and date takes over. The resulting base name
 * can hold subfolders and has no extension. The URL functions add the extension, and a number when
 * the name is taken. The functions at the end supply the application name that the template can
 * use.
 */
#include "CaptureOutputNaming.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <QCalendar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace CaptureOutputKinds {
const Setting<QString>& templateSetting(CaptureOutputKind k) {
    return k == CaptureOutputKind::screenshot ? screenshotFileNameTemplate : recordingFileNameTemplate;
}
QString templatePreferenceKey(CaptureOutputKind k) {
    return templateSetting(k).name();
}
QString defaultTemplate(CaptureOutputKind k) {
    return templateSetting(k).fallback();
}
QString legacyDefaultTemplate(CaptureOutputKind k) {
    return k == CaptureOutputKind::screenshot ? QStringLiteral("Plimvo_{datetime}_{ms}")
                                              : QStringLiteral("Plimvo_Recording_{datetime}");
}
QString typeTokenValue(CaptureOutputKind k) {
    return k == CaptureOutputKind::screenshot ? QStringLiteral("screenshot") : QStringLiteral("recording");
}
} // namespace CaptureOutputKinds

namespace {

// A template token, braces included, and the date pattern that replaces it. The closing brace
// keeps {year} from matching inside {yearShort}, so the order of the table does not matter.
struct DateToken {
    const char* token;
    const char* pattern;
};
constexpr DateToken kDateTokens[] = {
    {"{year}", "yyyy"},      {"{yearShort}", "yy"},       {"{year_short}", "yy"},
    {"{yy}", "yy"},          {"{month}", "MM"},           {"{monthName}", "MMMM"},
    {"{monthShort}", "MMM"}, {"{month_name}", "MMMM"},    {"{month_short}", "MMM"},
    {"{day}", "dd"},         {"{date}", "yyyy-MM-dd"},    {"{dateCompact}", "yyyyMMdd"},
    {"{time}", "HH-mm-ss"},  {"{timeCompact}", "HHmmss"}, {"{datetime}", "yyyy-MM-dd_HH-mm-ss"},
    {"{ms}", "SSS"},
};

// The slash is not listed: sanitizeBaseName splits at it before the parts are checked against this
// set.
const QString kInvalidCharacters = QStringLiteral("\\:?%*|\"<>\n\r\t");
const QStringList kKnownExtensions = {"png", "jpg", "jpeg", "webp", "mov", "mp4", "gif"};

// Text that another application supplied becomes one name: no folder separators, no control characters.
QString sanitizedTokenValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar ch : value)
        out.append(ch == u'/' || ch.category() == QChar::Other_Control ? QChar(u'_') : ch);
    return out;
}

QString trimmedOf(const QString& s, const QString& characters) {
    qsizetype start = 0, end = s.size();
    while (start < end && characters.contains(s[start]))
        ++start;
    while (end > start && characters.contains(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}

} // namespace

namespace CaptureOutputNaming {

QString format(const QDateTime& date, const QString& unicodePattern) {
    // The patterns in use differ from Qt's only in the fraction of a second.
    QString qtPattern = unicodePattern;
    // Qt writes milliseconds as zzz; SSS would not be read as a part of the time.
    qtPattern.replace(QStringLiteral("SSS"), QStringLiteral("zzz"));
    // Month names follow the default locale, but the calendar is fixed, so a locale with another
    // calendar does not change the year.
    return QLocale().toString(date.toLocalTime(), qtPattern, QCalendar(QCalendar::System::Gregorian));
}

QString resolvedTemplate(CaptureOutputKind kind, const UserDefaults& defaults) {
    const auto stored = defaults.optionalString(CaptureOutputKinds::templatePreferenceKey(kind));
    const QString trimmed = stored ? stored->trimmed() : QString();
    // A stored template of nothing but spaces counts as not set.
    return trimmed.isEmpty() ? CaptureOutputKinds::defaultTemplate(kind) : trimmed;
}

QString parseTemplate(const QString& templ, CaptureOutputKind kind, const QDateTime& date,
                      const CaptureContext& context) {
    QString text = templ;
    for (const DateToken& t : kDateTokens) {
        const QString token = QString::fromLatin1(t.token);
        if (text.contains(token))
            text.replace(token, format(date, QString::fromLatin1(t.pattern)));
    }
    // Only this value loses its slashes; those typed in the template stay and make folders.
    // "{type}/{appName}" with an application called "A/B" gives "screenshot/A_B". Without an
    // application the token becomes empty text.
    const QString app = sanitizedTokenValue(context.appName.value_or(QString()));
    const std::pair<QString, QString> rest[] = {
        {QStringLiteral("{type}"), CaptureOutputKinds::typeTokenValue(kind)},
        {QStringLiteral("{timestamp}"), QString::number(date.toSecsSinceEpoch())},
        {QStringLiteral("{appName}"), app},
        {QStringLiteral("{app_name}"), app},
    };
    // Runs after the date tokens, so an application name that contains "{year}" is not expanded.
    // Unknown tokens stay in the text as they are.
    for (const auto& [token, value] : rest)
        if (text.contains(token))
            text.replace(token, value);
    return text;
}

// Counts UTF-8 bytes, not characters: "aé" takes three bytes, so a limit of 2 leaves "a". The
// result is always a prefix of the text.
QString truncatedToBytes(const QString& text, int maxBytes) {
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken or left as a whole; half of one is not a valid character.
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int add = text.mid(i, len).toUtf8().size();
        if (bytes + add > maxBytes)
            break;
        out.append(text.mid(i, len));
        bytes += add;
        i += len;
    }
    return out;
}

QString sanitizePathComponent(const QString& component) {
    QString s = component.trimmed();
    if (s.isEmpty())
        return {};
    // Line breaks and tabs become underscores here, before runs of whitespace are reduced to one
    // space. Underscores are reduced after that, since replacing can put several side by side:
    // "a:?b" becomes "a__b" and then "a_b".
    for (QChar& ch : s)
        if (kInvalidCharacters.contains(ch))
            ch = u'_';
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    static const QRegularExpression underscores(QStringLiteral("_{2,}"));
    s.replace(whitespace, QStringLiteral(" "));
    s.replace(underscores, QStringLiteral("_"));
    // A part made only of dots, such as "..", comes out empty and is dropped by sanitizeBaseName,
    // so it cannot lead to the parent folder. The trim is repeated after the cut to length, which
    // can leave a space or dot at the new end.
    s = trimmedOf(s, QStringLiteral(". "));
    // File systems take at most 255 bytes per name.
    return trimmedOf(truncatedToBytes(s, maxPathComponentBytes), QStringLiteral(". "));
}

// The caller's own extension is added later, so "shot.PNG" must become "shot" or it would end up
// with two. An ending that is not in the list stays: "v1.2" is unchanged.
QString stripKnownExtension(const QString& piece) {
    QString s = piece;
    const qsizetype dot = s.lastIndexOf(u'.');
    if (dot >= 0 && kKnownExtensions.contains(s.mid(dot + 1).toLower()))
        s.truncate(dot);
    return trimmedOf(s, QStringLiteral(". "));
}

QString sanitizeBaseName(const QString& name) {
    QStringList pieces;
    // Empty parts are skipped, so a leading or doubled slash has no effect: "/a//b.png" becomes
    // "a/b", relative to the export folder.
    for (const QString& raw : name.split(u'/', Qt::SkipEmptyParts)) {
        const QString piece = sanitizePathComponent(raw);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    if (pieces.isEmpty())
        return {};
    // Only the file name loses its extension; a folder called "x.png" keeps its name.
    pieces.last() = stripKnownExtension(pieces.last());
    pieces.removeAll(QString());
    return pieces.join(u'/');
}

// Gives names such as "screenshot-20240131-154502".
QString fallbackName(CaptureOutputKind kind, const QDateTime& date) {
    return CaptureOutputKinds::typeTokenValue(kind) + u'-' + format(date, QStringLiteral("yyyyMMdd-HHmmss"));
}

QString resolveTemplateBaseName(const QString& templ, CaptureOutputKind kind, const QDateTime& date,
                                const CaptureContext& context) {
    const QString name = sanitizeBaseName(parseTemplate(templ, kind, date, context));
    // Happens, for example, when the template is just "{appName}" and no application is known.
    return name.isEmpty() ? fallbackName(kind, date) : name;
}

QString resolveBaseName(const std::optional<QString>& customName, CaptureOutputKind kind,
                        const QDateTime& date, const CaptureContext& context, const UserDefaults& defaults) {
    // A custom name is cleaned but not parsed, so "{date}" in it stays as text. If cleaning leaves
    // nothing, the template is used instead.
    if (customName) {
        QString custom = sanitizeBaseName(*customName);
        if (!custom.isEmpty())
            return custom;
    }
    return resolveTemplateBaseName(resolvedTemplate(kind, defaults), kind, date, context);
}

namespace {
// "<base><suffix>.<ext>" under `directory`, the last component shortened to fit in 255 bytes.
QString candidatePath(const QUrl& directory, const QString& baseName, const QString& suffix,
                      const QString& ext) {
    QString folderPart, last = baseName;
    const qsizetype slash = baseName.lastIndexOf(u'/');
    if (slash >= 0) {
        folderPart = baseName.left(slash + 1);
        last = baseName.mid(slash + 1);
    }
    const QString tail = suffix + u'.' + ext;
    // The suffix and extension are counted first and only the base is shortened: "_2.png" takes 6
    // of 255 bytes and leaves 249. Cutting the end instead could drop the number, and the loops
    // that count up would then meet the same taken name again and again.
    const int room = maxPathComponentBytes - int(tail.toUtf8().size());
    last = truncatedToBytes(last, std::max(1, room));
    return QDir(directory.toLocalFile()).filePath(folderPart + last + tail);
}
} // namespace

// Only looks for a free name and creates nothing; writeUniqueFileURL and reserveUniqueFileURL
// below also take the name.
QUrl makeUniqueFileURL(const QUrl& directory, const QString& baseName, const QString& fileExtension) {
    QString path = candidatePath(directory, baseName, {}, fileExtension);
    // exists() follows links and reports false for one whose target is gone, so links are asked
    // about separately. After "shot.png" the next name tried is "shot_2.png".
    for (qint64 n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = candidatePath(directory, baseName, u'_' + QString::number(n), fileExtension);
    return QUrl::fromLocalFile(path);
}

namespace {
QString numberedSuffix(qint64 n) {
    return n == 1 ? QString() : u'_' + QString::number(n);
}
} // namespace

std::expected<QUrl, FileOperationError>
writeUniqueFileURL(const QUrl& directory, const QString& baseName, const QString& fileExtension,
                   const QByteArray& data, const std::function<void(const QString&)>& beforeNaming) {
    // FileOperations asks for the path of each number n it tries, so the file may carry a number.
    // Callers must use the returned URL and not rebuild it from the base name.
    const auto written = FileOperations::writeNewFile(
        [&](qint64 n) { return candidatePath(directory, baseName, numberedSuffix(n), fileExtension); }, data,
        beforeNaming);
    if (!written)
        return std::unexpected(written.error());
    return QUrl::fromLocalFile(*written);
}

std::expected<QUrl, FileOperationError> reserveUniqueFileURL(const QUrl& directory, const QString& baseName,
                                                             const QString& fileExtension) {
    for (qint64 n = 1;; ++n) {
        const QString path = candidatePath(directory, baseName, numberedSuffix(n), fileExtension);
        auto reserved = FileOperations::reserveNewFile(path);
        if (reserved)
            return QUrl::fromLocalFile(path);
        // A file or a folder of that name means the name is taken, and the next number is tried.
        // Another error, such as a folder that cannot be written to, would come back for each
        // number, so it ends the loop.
        if (reserved.error().code != FileOperationError::Code::AlreadyExists &&
            reserved.error().code != FileOperationError::Code::IsDirectory)
            return std::unexpected(reserved.error());
    }
}

} // namespace CaptureOutputNaming

namespace {
// The kernel ends this entry with a line break, hence the trim, and keeps only the first 15
// characters of a name. Nothing is returned once the process has gone.
std::optional<QString> processName(qint32 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// The name an application goes by: its entry in the content a capture loaded, else the class
// of its window, else its process name. Nothing here lists the windows again.
std::optional<QString> applicationName(const ShareableContent* content, qint32 pid,
                                       const QString& windowClass) {
    if (content)
        for (const CaptureApplication& app : content->applications)
            if (app.processID == pid) {
                if (!app.applicationName.isEmpty())
                    return app.applicationName;
                // The last part of the identifier serves as the name: "org.example.Editor" gives
                // "Editor". An entry with neither name nor identifier falls through to the
                // window's class.
                if (!app.bundleIdentifier.isEmpty())
                    return app.bundleIdentifier.split(u'.').last();
            }
    if (!windowClass.isEmpty())
        return windowClass;
    return processName(pid);
}
} // namespace

CaptureContext CaptureContext::fromFrontmostApp(ScreenCaptureBackend& backend) {
    // Without an active window, or without its process ID, the context stays empty and the
    // application token becomes empty text.
    const auto active = backend.activeWindow();
    if (!active || !active->pid)
        return {};
    if (*active->pid == backend.ownProcessID())
        return {}; // never name a file after ourselves
    // No loaded content is at hand here, so the window's class is the first choice and the process
    // name the second. The window title is left unset.
    return {applicationName(nullptr, *active->pid, active->wmClassName), std::nullopt};
}

CaptureContext CaptureContext::fromPID(const ShareableContent* content, std::optional<qint32> pid,
                                       std::optional<QString> windowTitle) {
    CaptureContext context;
    // No window class is known here, so a process missing from the content is named after its
    // /proc entry. Without a process ID only the title is set.
    if (pid)
        context.appName = applicationName(content, *pid, QString());
    context.windowTitle = std::move(windowTitle);
    return context;
}
