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
    // Private like the drafts it takes; a link in its place would carry them out of the folder.
    if (auto made = PrivateFolder::make(folder); !made)
        return std::unexpected(made.error());
    const QString target =
        folder + u'/' +
        QStringLiteral("%1-%2-%3")
            .arg(prefix, QFileInfo(path).fileName(),
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    if (auto moved = FileOperations::moveWithoutReplacing(path, target); !moved)
        return std::unexpected(moved.error().message);
    return target;
}

} // namespace SetAside
