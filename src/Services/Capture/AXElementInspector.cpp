#include "AXElementInspector.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

namespace AXElementInspector {

namespace {

// AT-SPI role names for each kind of element the highlight accepts.
const std::pair<const char*, const char*> acceptedRoleTable[] = {
    {"button", "push button"},
    {"button", "toggle button"},
    {"link", "link"},
    {"check box", "check box"},
    {"radio button", "radio button"},
    {"radio button", "page tab"},
    {"text field", "entry"},
    {"text field", "password text"},
    {"text field", "spin button"},
    {"text area", "text"},
    {"pop-up button", "push button menu"},
    {"menu item", "menu item"},
    {"menu item", "check menu item"},
    {"menu item", "radio menu item"},
    {"menu item", "tearoff menu item"},
    {"image", "image"},
    {"image", "icon"},
    {"cell", "table cell"},
    {"static text", "label"},
    {"static text", "static"},
    {"static text", "caption"},
    {"group", "panel"},
    {"group", "filler"},
    {"group", "grouping"},
    {"group", "section"},
    {"scroll area", "scroll pane"},
    {"scroll area", "viewport"},
    {"sheet", "internal frame"},
    {"web area", "document web"},
    {"menu", "menu"},
    {"menu", "popup menu"},
    {"menu bar", "menu bar"},
    {"split group", "split pane"},
    {"table", "table"},
    {"table", "tree table"},
    {"outline", "tree"},
    {"row", "table row"},
    {"row", "list item"},
    {"row", "tree item"},
    {"column", "column header"},
    {"toolbar", "tool bar"},
    {"heading", "heading"},
    {"paragraph", "paragraph"},
    {"list", "list"},
    {"list", "list box"},
    {"form", "form"},
    {"document", "document frame"},
    {"document", "document text"},
    {"document", "document spreadsheet"},
    {"document", "document presentation"},
    {"landmark", "landmark"},
    {"region", "article"},
    {"block quote", "block quote"},
    {"combo box", "combo box"},
    {"slider", "slider"},
    {"disclosure triangle", "expander"},
    {"tab group", "page tab list"},
};

void reject(int depth, const QString& tail, const std::optional<LogContext>& context = std::nullopt) {
    logDebug(DiagnosticLogCategory::capture,
             QStringLiteral("isMeaningful(depth: ") + QString::number(depth) + tail, context);
}

} // namespace

const QSet<QString>& acceptableRoles() {
    static const QSet<QString> roles = [] {
        QSet<QString> set;
        for (const auto& [kind, role] : acceptedRoleTable)
            set.insert(QString::fromLatin1(role));
        return set;
    }();
    return roles;
}

const QSet<QString>& rejectedRoles() {
    static const QSet<QString> roles{QStringLiteral("application"), QStringLiteral("desktop frame"),
                                     QStringLiteral("unknown"), QStringLiteral("invalid")};
    return roles;
}

bool isMeaningful(const AXElementSnapshot& snapshot, int depth) {
    if (!snapshot.role) {
        reject(depth, QStringLiteral("): false (role is nil)"));
        return false;
    }
    const QString& role = *snapshot.role;
    const LogContext roleContext{{QStringLiteral("role"), role}};
    if (rejectedRoles().contains(role)) {
        reject(depth, QStringLiteral("): false (rejected role)"), roleContext);
        return false;
    }
    if (!acceptableRoles().contains(role)) {
        reject(depth, QStringLiteral("): false (role not in acceptableRoles)"), roleContext);
        return false;
    }
    if (snapshot.size.width() < minSide || snapshot.size.height() < minSide) {
        reject(depth, QStringLiteral("): false (size too small)"),
               LogContext{{QStringLiteral("role"), role},
                          {QStringLiteral("size"), LogText::size(snapshot.size, 1)}});
        return false;
    }
    const auto window = snapshot.containingWindowSize;
    if (!window || window->width() <= 0 || window->height() <= 0)
        return true;
    const double ratio =
        (snapshot.size.width() * snapshot.size.height()) / (window->width() * window->height());
    if (ratio > 0.95) {
        reject(depth, QStringLiteral("): false (window ratio > 0.95)"),
               LogContext{{QStringLiteral("role"), role},
                          {QStringLiteral("ratio"), QLocale::c().toString(ratio, 'g', 6)}});
        return false;
    }
    return true;
}

std::optional<AXElementSnapshot> findMeaningful(const AXElementSnapshot& snapshot) {
    std::optional<AXElementSnapshot> current = snapshot;
    for (int depth = 0; depth <= maxParentDepth; ++depth) {
        if (depth > 0) {
            current = current->parent();
            if (!current)
                return std::nullopt;
        }
        if (isMeaningful(*current, depth)) {
            logDebug(DiagnosticLogCategory::capture,
                     QStringLiteral("findMeaningful: accepted element at depth ") + QString::number(depth),
                     LogContext{{QStringLiteral("role"), current->role.value_or(QStringLiteral("nil"))}});
            return current;
        }
    }
    logDebug(DiagnosticLogCategory::capture,
             QStringLiteral("findMeaningful: reached maxParentDepth without success"));
    return std::nullopt;
}

std::optional<QRectF> screenRect(const QRectF& topLeftRect, const std::vector<CaptureDisplay>& displays) {
    if (displays.empty())
        return std::nullopt;
    const QRect primary = displays.front().frame;
    const double height = primary.height();
    const QRectF converted(topLeftRect.x(), height - (topLeftRect.y() + topLeftRect.height()),
                           topLeftRect.width(), topLeftRect.height());
    const ScreenSpace space(primary);
    for (const CaptureDisplay& d : displays)
        if (CGRectMath::intersects(converted, space.fromRoot(QRectF(d.frame))))
            return CGRectMath::integral(converted);
    for (const CaptureDisplay& d : displays)
        if (CGRectMath::containsPoint(space.fromRoot(QRectF(d.frame)), converted.topLeft()))
            return CGRectMath::integral(converted);
    return std::nullopt;
}

} // namespace AXElementInspector
