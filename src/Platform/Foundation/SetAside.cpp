#include "SetAside.h"

#include "FileOperations.h"
#include "PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace SetAside {

QString reasonText(Outcome::Reason reason) {
    switch (reason) {
    case Outcome::Reason::documentGone:
        return QStringLiteral("document gone");
    case Outcome::Reason::documentChanged:
        return QStringLiteral("document changed");
    case Outcome::Reason::documentUnopenable:
        return QStringLiteral("document does not open");
    case Outcome::Reason::damaged:
        break;
    }
    return QStringLiteral("damaged");
}

std::expected<QString, QString> move(const QString& path, const QString& folder, const QString& prefix) {
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Private like the drafts it takes; a link in its place would carry them out of the folder.
    // Then a new folder beside it takes them: left in place, they would meet every start again.
    QString into = folder;
    if (auto made = PrivateFolder::make(into); !made) {
        into = folder + u' ' + now;
        if (!PrivateFolder::make(into))
            return std::unexpected(made.error());
    }
    const QString target =
        into + u'/' + QStringLiteral("%1-%2-%3").arg(prefix, QFileInfo(path).fileName(), now);
    if (auto moved = FileOperations::moveWithoutReplacing(path, target); !moved)
        return std::unexpected(moved.error().message);
    return target;
}

} // namespace SetAside
