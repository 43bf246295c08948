#include "PreferencesSidebarUpdateBadge.h"

#include "Features/Preferences/PreferencesNavigationState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/Updates/SoftwareUpdater.h"
#include "Services/Updates/UpdaterManager.h"
#include "Shared/Localization/Texts/Menu.h"
#include "Shared/Localization/Texts/Preferences.h"
#include "Shared/Localization/Texts/PreferencesAbout.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString appName = QStringLiteral("Zelk Rovozizoro");
const QColor betaOrange(255, 149, 0);
constexpr double outerX = 12, outerY = 8, innerX = 10, innerY = 8, iconSide = 28;

QFont nameFont() {
    return Typography::systemFont(12.5, QFont::DemiBold);
}
QFont versionFont() {
    return Typography::systemFont(10.5);
}
QFont capsuleFont() {
    return Typography::systemFont(9.5, QFont::Bold);
}
// The name's font, a step smaller at a time while the whole name does not fit `width`.
QFont fittedNameFont(double width) {
    QFont font = nameFont();
    for (double size = 12.0; size >= 10.0 && QFontMetricsF(font).horizontalAdvance(appName) > width;
         size -= 0.5)
        font = Typography::systemFont(size, QFont::DemiBold);
    return font;
}

} // namespace

PreferencesSidebarUpdateBadge::Dependencies PreferencesSidebarUpdateBadge::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.updater = &UpdaterManager::shared().updater();
    d.actions = AboutSettingsView::standardActions();
    d.showAbout = [] { PreferencesNavigationState::shared().select(PreferencesTab::about); };
    d.shortVersion = AboutSettingsView::builtShortVersion();
    return d;
}

PreferencesSidebarUpdateBadge::PreferencesSidebarUpdateBadge(Dependencies deps, QWidget* parent)
    : QAbstractButton(parent), m_deps(std::move(deps)) {
    const QString action = offersUpdates() ? L10n::Menu::checkForUpdates() : L10n::Preferences::aboutTab();
    setToolTip(action);
    setAccessibleName(appName);
    setAccessibleDescription(action);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!offersUpdates()) {
            if (m_deps.showAbout)
                m_deps.showAbout();
        } else if (m_deps.actions.checkForUpdates) {
            m_deps.actions.checkForUpdates();
        }
    });
    // The capsule and the menu marks follow the stored channel, whoever changed it.
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (offersUpdates() && UpdaterManager::channelSetting.isKey(key))
            update();
    });
}

bool PreferencesSidebarUpdateBadge::isBeta() const {
    return AboutSettingsView::isBeta(*m_deps.defaults);
}

bool PreferencesSidebarUpdateBadge::offersUpdates() const {
    return m_deps.updater && m_deps.updater->updatesItself();
}

QString PreferencesSidebarUpdateBadge::versionText() const {
    return u'v' + m_deps.shortVersion.value_or(QStringLiteral("1.0"));
}

void PreferencesSidebarUpdateBadge::setChannel(UpdateChannel channel) {
    const QString raw = toRaw(channel);
    // On the stored text, not on isBeta(): an unknown text is replaced by "stable".
    if (m_deps.defaults->optionalString(UpdaterManager::channelSetting.name()) == raw)
        return;
    UpdaterManager::channelSetting.write(*m_deps.defaults, raw);
    if (m_deps.actions.channelChanged)
        m_deps.actions.channelChanged();
}

QMenu* PreferencesSidebarUpdateBadge::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (offersUpdates()) {
        menu->addAction(L10n::Menu::checkForUpdates(), this, [this] {
            if (m_deps.actions.checkForUpdates)
                m_deps.actions.checkForUpdates();
        });
        menu->addSeparator();
        const bool beta = isBeta();
        QAction* stable = menu->addAction(L10n::PreferencesAbout::updateChannelStable(), this,
                                          [this] { setChannel(UpdateChannel::stable); });
        stable->setCheckable(true);
        stable->setChecked(!beta);
        QAction* betaItem = menu->addAction(L10n::PreferencesAbout::updateChannelBeta(), this,
                                            [this] { setChannel(UpdateChannel::beta); });
        betaItem->setCheckable(true);
        betaItem->setChecked(beta);
        menu->addSeparator();
    }
    menu->addAction(L10n::Preferences::aboutTab(), this, [this] {
        if (m_deps.showAbout)
            m_deps.showAbout();
    });
    return menu;
}

QSize PreferencesSidebarUpdateBadge::sizeHint() const {
    const int lines = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(versionFont()).height();
    const int face = int(std::ceil(std::max<double>(iconSide, lines) + 2 * innerY));
    return {200, int(1 + 2 * outerY + face)};
}

QRectF PreferencesSidebarUpdateBadge::faceRect() const {
    return QRectF(rect()).adjusted(outerX, 1 + outerY, -outerX, -outerY);
}

bool PreferencesSidebarUpdateBadge::hitButton(const QPoint& pos) const {
    return faceRect().contains(pos);
}

void PreferencesSidebarUpdateBadge::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PreferencesSidebarUpdateBadge::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PreferencesSidebarUpdateBadge::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PreferencesSidebarUpdateBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = PlatformColors::primary(palette());
    const QColor secondary = PlatformColors::secondary(palette());

    p.fillRect(QRectF(0, 0, width(), 1), withOpacity(PlatformColors::separator(palette()), 0.4));

    const QRectF face = faceRect();
    QPainterPath shape;
    shape.addRoundedRect(face, 8, 8);
    p.fillPath(shape, withOpacity(primary, m_hovering ? 0.06 : 0.035));
    p.setPen(QPen(withOpacity(primary, m_hovering ? 0.10 : 0.06), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    // The icon, on rounded corners with a faint edge.
    const QRectF iconRect(face.left() + innerX, face.center().y() - iconSide / 2, iconSide, iconSide);
    QPainterPath iconShape;
    iconShape.addRoundedRect(iconRect, 6, 6);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        p.save();
        p.setClipPath(iconShape);
        icon.paint(&p, iconRect.toRect());
        p.restore();
    }
    p.setPen(QPen(withOpacity(primary, 0.08), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(iconShape);

    // The name over the version, the capsule after the version: the name has the whole width.
    const TextLayout text = textLayout();
    if (offersUpdates()) {
        const bool beta = isBeta();
        p.setPen(Qt::NoPen);
        p.setBrush(beta ? withOpacity(betaOrange, 0.18) : withOpacity(secondary, 0.12));
        p.drawRoundedRect(text.capsule, text.capsule.height() / 2, text.capsule.height() / 2);
        p.setFont(capsuleFont());
        p.setPen(beta ? betaOrange : secondary);
        p.drawText(text.capsule, Qt::AlignCenter, text.capsuleText);
    }

    p.setFont(text.nameFont);
    p.setPen(primary);
    p.drawText(text.name, Qt::AlignLeft | Qt::AlignVCenter, shownName());
    p.setFont(versionFont());
    p.setPen(secondary);
    p.drawText(text.version, Qt::AlignLeft | Qt::AlignVCenter, versionText());
}

PreferencesSidebarUpdateBadge::TextLayout PreferencesSidebarUpdateBadge::textLayout() const {
    const QRectF face = faceRect();
    const double textLeft = face.left() + innerX + iconSide + 10;
    const double textRight = face.right() - innerX;
    TextLayout out;
    out.nameFont = fittedNameFont(std::max(0.0, textRight - textLeft));
    const QFontMetricsF nameMetrics(out.nameFont), versionMetrics(versionFont()),
        capsuleMetrics(capsuleFont());
    const double textHeight = nameMetrics.height() + 2 + versionMetrics.height();
    const double top = face.center().y() - textHeight / 2;
    out.name = QRectF(textLeft, top, std::max(0.0, textRight - textLeft), nameMetrics.height());

    const double versionTop = top + nameMetrics.height() + 2;
    const double versionWidth =
        std::min(versionMetrics.horizontalAdvance(versionText()) + 1, std::max(0.0, textRight - textLeft));
    out.version = QRectF(textLeft, versionTop, versionWidth, versionMetrics.height());
    out.capsuleText = isBeta() ? QStringLiteral("BETA") : QStringLiteral("STABLE");
    const QSizeF capsuleSize(capsuleMetrics.horizontalAdvance(out.capsuleText) + 10,
                             capsuleMetrics.height() + 3);
    out.capsule =
        QRectF(out.version.right() + 6, versionTop + (versionMetrics.height() - capsuleSize.height()) / 2,
               capsuleSize.width(), capsuleSize.height());
    return out;
}

QString PreferencesSidebarUpdateBadge::shownName() const {
    const TextLayout text = textLayout();
    return QFontMetricsF(text.nameFont).elidedText(appName, Qt::ElideRight, text.name.width());
}
