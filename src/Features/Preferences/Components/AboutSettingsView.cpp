/*
 * Builds the About pane: a hero with the application icon, then a card with the version, the
 * update controls and the support link. Everything outside the pane comes in through Dependencies,
 * which standard() fills with the shared services. The update rows exist only when the updater
 * updates its own build. The stored channel is the one source of truth: a choice in the combo box
 * is only written to the defaults, and their valueChanged signal leads back to
 * onStoredChannelChanged, which brings the controls in line and runs the channel action.
 */
#include "AboutSettingsView.h"

#include "AppBuildInfo.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/Updates/SoftwareUpdater.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Updates/UpdaterManager.h"
#include "Shared/Localization/Texts/PreferencesAbout.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString productName = QStringLiteral("Zelk Rovozizoro");
const QColor warningOrange(255, 149, 0);

// The card that holds the version and support rows.
class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(PlatformColors::primary(palette()), 0.04));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// Returned without a parent; the layout it is added to gives it one. The holder exists only to
// inset the line by 12 on both sides.
QWidget* divider() {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain widget paints its Window colour only with this set, so the palette below would show
    // nothing without it.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withOpacity(PlatformColors::primary(), 0.08));
    line->setPalette(palette);
    layout->addWidget(line);
    return holder;
}

// Also returned without a parent, for a layout to take over. Only the text colour of the label's
// palette is replaced.
QLabel* label(const QString& text, const QFont& font, const QColor& color) {
    auto* l = new QLabel(text);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// The application icon at `side`, on rounded corners.
QPixmap roundedAppIcon(int side, double radius, qreal dpr) {
    // Sized in device pixels and then marked with the ratio, so that the painter works in logical
    // units: side 96 at ratio 2 gives 192 x 192 pixels, drawn with coordinates from 0 to 96. The
    // ratio must be set before the painter is opened.
    QPixmap out(QSize(side, side) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    const QIcon icon = QApplication::windowIcon();
    // Without a window icon the result is transparent but has its full size, so the hero keeps its
    // layout.
    if (icon.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.setClipPath(clip);
    icon.paint(&p, QRect(0, 0, side, side));
    return out;
}

} // namespace

QString AboutSettingsView::appVersion(const std::optional<QString>& shortVersion,
                                      const std::optional<QString>& build) {
    return productName + u' ' + shortVersion.value_or(QStringLiteral("1.0")) + QStringLiteral(" (") +
           build.value_or(QStringLiteral("1")) + u')';
}

// Fixed at compile time. The macro must expand to a string literal, as QStringLiteral takes
// nothing else; the same holds for the build number.
QString AboutSettingsView::builtShortVersion() {
    return QStringLiteral(ZR_APP_SHORT_VERSION);
}

QString AboutSettingsView::builtBuildNumber() {
    return QStringLiteral(ZR_APP_BUILD_NUMBER);
}

bool AboutSettingsView::isBeta(const UserDefaults& defaults) {
    return UpdaterManager::channelSetting.read(defaults) == QStringLiteral("beta");
}

AboutUpdateActions AboutSettingsView::standardActions() {
    AboutUpdateActions actions;
    // Packages bring the updates here: the request is logged and the user told where they come from.
    actions.checkForUpdates = [] {
        UpdaterManager::shared().checkForUpdates();
        AppToastManager::shared().show(L10n::PreferencesAbout::updatedByPackageManager(), AppToastStyle::info,
                                       AppToastPosition::bottomCenter, 3.0, AppToastVariant::regular,
                                       AppToastIconMode::symbol);
    };
    // Schedules the configuration sync and then checks for updates directly through the manager,
    // without the toast that the button's action shows.
    actions.channelChanged = [] {
        ZelkConfigurationSyncCoordinator::shared().scheduleSync(
            ZelkConfigurationSyncCoordinator::Reason::explicitChange);
        UpdaterManager::shared().checkForUpdates();
    };
    return actions;
}

// `defaults` must be set, because the constructor reads and connects to it untested. The updater,
// the actions and openUrl may be empty: each is tested before use. The two pointers refer to
// shared objects that the view does not own.
AboutSettingsView::Dependencies AboutSettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.updater = &UpdaterManager::shared().updater();
    d.actions = standardActions();
    d.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    d.shortVersion = builtShortVersion();
    d.buildNumber = builtBuildNumber();
    d.website = QUrl(QStringLiteral("https://zurivedizoduvu.app/"));
    return d;
}

AboutSettingsView::AboutSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    using namespace L10n::PreferencesAbout;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto* column = new QWidget;
    scroll->setWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The hero: icon, name and subtitle.
    auto* hero = new QVBoxLayout;
    hero->setSpacing(0);
    auto* icon = new QLabel;
    icon->setPixmap(roundedAppIcon(96, 22, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    hero->addWidget(icon);
    hero->addSpacing(10);
    auto* name = label(productName, Typography::systemFont(24, QFont::Bold), PlatformColors::primary());
    name->setAlignment(Qt::AlignCenter);
    hero->addWidget(name);
    hero->addSpacing(3);
    auto* subtitle = label(appSubtitle(), Typography::systemFont(12), PlatformColors::secondary());
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    // A wrapping label asks for little width; give it its one line, up to 420 points.
    subtitle->setMinimumWidth(std::min(420, subtitle->fontMetrics().horizontalAdvance(subtitle->text()) + 4));
    subtitle->setMaximumWidth(420);
    hero->addWidget(subtitle, 0, Qt::AlignHCenter);
    hero->addSpacing(4);
    layout->addLayout(hero);

    auto* card = new CardFrame;
    card->setMaximumWidth(480);
    card->setMinimumWidth(420);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QFont rowTitleFont = Typography::systemFont(13);
    // The stretch pushes the two widgets to opposite edges. They get the card as their parent when
    // the finished row is added to its layout.
    const auto row = [&](QWidget* left, QWidget* right, Qt::Alignment alignment = Qt::AlignVCenter) {
        auto* r = new QHBoxLayout;
        r->setContentsMargins(16, 12, 16, 12);
        r->addWidget(left, 0, alignment);
        r->addStretch(1);
        r->addWidget(right, 0, alignment);
        rows->addLayout(r);
    };

    auto* versionStack = new QWidget;
    auto* stack = new QVBoxLayout(versionStack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    // Qualified in full because inside the class a bare appVersion finds the member function that
    // builds the version line, not this text.
    stack->addWidget(label(L10n::PreferencesAbout::appVersion(), rowTitleFont, PlatformColors::primary()));
    // Stays empty until refreshLastCheck fills it at the end of the constructor.
    m_version = label(QString(), Typography::systemFont(11), PlatformColors::secondary());
    stack->addWidget(m_version);
    // A build that does not update itself offers no check and no channel: its packages bring updates.
    if (!m_deps.updater || !m_deps.updater->updatesItself()) {
        auto* packaged =
            label(updatedByPackageManager(), Typography::systemFont(11), PlatformColors::secondary());
        packaged->setWordWrap(true);
        stack->addWidget(packaged);
        rows->addWidget(versionStack);
        // This stack is added without a row layout, so it carries the row's insets itself.
        versionStack->setContentsMargins(16, 12, 16, 12);
        rows->addWidget(divider());
    } else {
        // m_check, m_channel and m_betaWarning are created only in here, so later code has to test
        // for them; m_channel stands for m_betaWarning as well.
        addUpdateRows(rows, versionStack);
    }

    m_website = new QPushButton;
    m_website->setFlat(true);
    m_website->setCursor(Qt::PointingHandCursor);
    m_website->setText(website());
    m_website->setFont(Typography::systemFont(13, QFont::Medium));
    m_website->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
        u"arrow.up.right", 10, withOpacity(PlatformColors::accent(), 0.8), devicePixelRatioF()))));
    // Puts the arrow after the text, since a button draws its icon on the leading side.
    m_website->setLayoutDirection(Qt::RightToLeft);
    m_website->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; }").arg(PlatformColors::accent().name()));
    connect(m_website, &QPushButton::clicked, this, [this] {
        if (m_deps.openUrl)
            m_deps.openUrl(m_deps.website);
    });
    row(label(support(), rowTitleFont, PlatformColors::primary()), m_website, Qt::AlignTop);

    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addSpacing(24);

    // Remembered before the signal is connected, so that onStoredChannelChanged has a value to
    // compare with from the first change on.
    m_shownChannel = storedChannel();
    if (m_channel) {
        // Matches the item's data, not its translated text. A stored value that is neither
        // "stable" nor "beta" gives -1, which leaves the box without a choice.
        m_channel->setCurrentIndex(m_channel->findData(m_shownChannel));
        m_betaWarning->setVisible(isBeta(*m_deps.defaults));
    }
    // The signal reports every key, so others are dropped here. With `this` as the context, the
    // connection ends with the view.
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (UpdaterManager::channelSetting.isKey(key))
            onStoredChannelChanged();
    });
    refreshLastCheck();
}

// Writes the version line and, once a check has been made, adds its time in the system's short
// format after a bullet. The button's tooltip shows the same time, or the plain check text before
// the first one. Needs m_version, so it can run only after the rows are built.
void AboutSettingsView::refreshLastCheck() {
    using namespace L10n::PreferencesAbout;
    QString line = appVersion(m_deps.shortVersion, m_deps.buildNumber);
    const std::optional<QDateTime> checked =
        m_deps.updater ? m_deps.updater->lastUpdateCheckDate() : std::nullopt;
    if (checked) {
        const QString when = QLocale().toString(*checked, QLocale::ShortFormat);
        line += QStringLiteral("  •  ") + checkedLabel() + u' ' + when;
        if (m_check)
            m_check->setToolTip(checkedLabel() + QStringLiteral(": ") + when);
    } else if (m_check) {
        m_check->setToolTip(checkForUpdates());
    }
    m_version->setText(line);
}

// Takes the filled version stack and sets the check button beside it, then adds the channel row
// and the beta warning. The selected channel and the warning's visibility are left to the
// constructor, which sets them afterwards from the stored value.
void AboutSettingsView::addUpdateRows(QVBoxLayout* rows, QWidget* versionStack) {
    using namespace L10n::PreferencesAbout;
    const QFont rowTitleFont = Typography::systemFont(13);
    const auto row = [&](QWidget* left, QWidget* right) {
        auto* r = new QHBoxLayout;
        r->setContentsMargins(16, 12, 16, 12);
        r->addWidget(left, 0, Qt::AlignVCenter);
        r->addStretch(1);
        r->addWidget(right, 0, Qt::AlignVCenter);
        rows->addLayout(r);
    };
    m_check = new QPushButton(checkForUpdates());
    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_deps.actions.checkForUpdates)
            m_deps.actions.checkForUpdates();
    });
    row(versionStack, m_check);
    rows->addWidget(divider());

    m_channel = new QComboBox;
    m_channel->setAccessibleName(updateChannelTitle());
    m_channel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_channel->addItem(updateChannelStable(), QStringLiteral("stable"));
    m_channel->addItem(updateChannelBeta(), QStringLiteral("beta"));
    // activated comes only from the user's choice, not from setCurrentIndex, so showing a stored
    // channel never writes it back.
    connect(m_channel, &QComboBox::activated, this, [this](int index) {
        const QString raw = m_channel->itemData(index).toString();
        // Choosing the channel already stored writes nothing. After a write the warning and the
        // channel action are left to onStoredChannelChanged, so a change made elsewhere takes the
        // same path.
        if (storedChannel() != raw)
            UpdaterManager::channelSetting.write(*m_deps.defaults, raw);
    });
    row(label(updateChannelTitle(), rowTitleFont, PlatformColors::primary()), m_channel);

    m_betaWarning = new QWidget;
    auto* warning = new QHBoxLayout(m_betaWarning);
    warning->setContentsMargins(16, 0, 16, 10);
    warning->setSpacing(6);
    auto* warningIcon = new QLabel;
    warningIcon->setPixmap(QPixmap::fromImage(
        SymbolImage::image(u"exclamationmark.triangle.fill", 12, warningOrange, devicePixelRatioF())));
    warning->addWidget(warningIcon, 0, Qt::AlignTop);
    auto* warningText = label(updateChannelBetaWarning(), Typography::systemFont(10), warningOrange);
    warningText->setWordWrap(true);
    warning->addWidget(warningText, 1, Qt::AlignTop);
    rows->addWidget(m_betaWarning);
    rows->addWidget(divider());
}

QString AboutSettingsView::storedChannel() const {
    return UpdaterManager::channelSetting.read(*m_deps.defaults);
}

// Does nothing when the stored value equals the one last shown, so a repeated signal does not
// start another sync and check.
void AboutSettingsView::onStoredChannelChanged() {
    const QString stored = storedChannel();
    if (stored == m_shownChannel)
        return;
    // Updated before the action runs, so that a further signal for the same value returns early.
    m_shownChannel = stored;
    if (m_channel) {
        // Silences the box while it follows the stored value, so that no listener takes this for a
        // new choice.
        const QSignalBlocker blocker(m_channel);
        m_channel->setCurrentIndex(m_channel->findData(stored));
        m_betaWarning->setVisible(isBeta(*m_deps.defaults));
    }
    // Only the pane on screen reacts; the badge acts for itself.
    if (isVisible() && m_deps.actions.channelChanged)
        m_deps.actions.channelChanged();
}
