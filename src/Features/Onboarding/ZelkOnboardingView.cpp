/*
 * Builds the onboarding page as a scrolled column: icon, welcome texts, feature card, screen
 * recording row and start button. The work behind it comes in as callbacks in Services.
 * screenRecordingRow() turns the permission state into text, status and action, and the
 * constructor, refreshPermission() and the press handler all go through it. permissionStatus and
 * requiresRelaunchToActivate are called without a test and must be set; the other callbacks may be
 * empty.
 */
#include "ZelkOnboardingView.h"

#include "Components/PermissionRow.h"
#include "Components/SymbolTile.h"
#include "Components/TolvButton.h"
#include "Components/ToneLabel.h"
#include "DesignSystem/TolvDesignSystem.h"
#include "DesignSystem/ZelkOnboardingMetrics.h"
#include "Managers/OnboardingLocalizationController.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PermissionRow.h"
#include "Shared/Localization/Texts/Splash.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

namespace {

// One row of the feature card. `id` becomes the row widget's object name, and an empty `shortcut`
// means the row shows no key caps.
struct Feature {
    QString id;
    QString icon;
    QString title;
    QString detail;
    std::optional<GlobalShortcutKind> shortcut;
};

QList<Feature> features() {
    namespace O = L10n::Onboarding;
    return {
        {"area", "viewfinder", O::completionAreaCaptureTitle(), O::completionAreaCaptureDetail(),
         GlobalShortcutKind::area},
        {"recording", "record.circle", O::completionScreenRecordingTitle(),
         O::completionScreenRecordingDetail(), GlobalShortcutKind::recording},
        {"ocr", "text.viewfinder", O::completionOcrTitle(), O::completionOcrDetail(),
         GlobalShortcutKind::ocr},
        {"menubar", "menubar.rectangle", O::completionMenubarHubTitle(), O::completionMenubarHubDetail(),
         std::nullopt},
    };
}

// The key caps of one binding, read as one accessible element ("Super Shift A").
class ShortcutKeycaps : public QWidget {
public:
    // The keys do not change after construction, so the accessible name is set once.
    ShortcutKeycaps(QStringList keys, QWidget* parent) : QWidget(parent), m_keys(std::move(keys)) {
        setAccessibleName(m_keys.join(u' '));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_font = TD::Typography::systemFont(11, QFont::Medium);
    }
    QSize sizeHint() const override {
        int w = 0;
        for (const QString& key : m_keys)
            w += capWidth(key) + 3;
        // Each cap adds a gap of 3 and the last gap is taken off: three caps of 20 give 69 - 3 =
        // 66. The lower bound turns the -3 of an empty list into 0.
        return QSize(std::max(0, w - 3), 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(m_font);
        double x = 0;
        for (const QString& key : m_keys) {
            // Inset by half a pixel so the 1-pixel border stays within the cap's slot: a cap of 20
            // at x = 0 runs from 0.5 to 19.5.
            const QRectF cap(x + 0.5, 0.5, capWidth(key) - 1, 19);
            p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
            p.setBrush(TD::Colors::secondaryButtonFill(scheme));
            p.drawRoundedRect(cap, 5, 5);
            p.setPen(TD::Colors::secondary(scheme));
            p.drawText(cap, Qt::AlignCenter, key);
            x += capWidth(key) + 3;
        }
    }

private:
    int capWidth(const QString& key) const {
        // Leaves 5 pixels on each side of the text but is never narrower than the 20-pixel height,
        // so a short key stays square: a text of 8 gives 20, one of 24 gives 34. sizeHint() and
        // paintEvent() both rely on this width, which keeps the caps inside the widget.
        return std::max(20, QFontMetrics(m_font).horizontalAdvance(key) + 10);
    }
    QStringList m_keys;
    QFont m_font;
};

// The rounded card behind the feature rows, with the dividers between them.
class FeatureCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
        p.setBrush(TD::Colors::cardFill(scheme));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The dividers follow the rows' laid-out positions, so adding or removing a feature needs
        // no change here. The card's layout is also a child object, and the cast skips it.
        for (QObject* child : children()) {
            auto* row = qobject_cast<QWidget*>(child);
            // The first row sits at the card's top edge and gets no divider.
            if (!row || row->y() <= 0)
                continue;
            // The 64 equals a row's left margin of 16, the 36 given to its SymbolTile and the
            // spacing of 12, so the line starts where the texts do. Change these together with
            // makeFeatureList().
            p.fillRect(QRectF(64, row->y(), width() - 64, 1), TD::Colors::divider(scheme));
        }
    }
};

} // namespace

// Chooses description, status and action together, so a button's label and what it does cannot
// drift apart. It uses no state of the view: the same arguments lead to the same action.
ZelkOnboardingView::ScreenRecordingRow
ZelkOnboardingView::screenRecordingRow(const ScreenRecordingPermissionStatus& status,
                                       bool requiresRelaunchToActivate) {
    namespace O = L10n::Onboarding;
    using K = ScreenRecordingPermissionStatus::Kind;
    switch (status.kind()) {
    case K::notGranted:
        return {O::requiredForCaptures(), PermissionRowStatus::needsAction(O::grantAccess()),
                PermissionAction::requestPermission};
    case K::granted:
        // Access can be granted yet not usable until a restart: with the flag set the row offers a
        // relaunch, without it the row shows as available and has no action.
        if (requiresRelaunchToActivate)
            return {O::relaunchToActivateDescription(),
                    PermissionRowStatus::needsAction(O::relaunchToActivateAction()),
                    PermissionAction::relaunch};
        return {O::requiredForCaptures(), PermissionRowStatus::available(L10n::PermissionRow::available()),
                PermissionAction::none};
    // The explanation comes from the status itself, and the button can only check again, not
    // request access.
    case K::grantedButUnavailableDueToAppIdentity:
        return {status.summary(), PermissionRowStatus::blocked(O::unavailable(), O::refreshStatus()),
                PermissionAction::checkPermission};
    }
    return {};
}

ZelkOnboardingView::ZelkOnboardingView(Services services, std::function<void()> onDismiss,
                                       OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_onDismiss(std::move(onDismiss)),
      m_localization(localization) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the page grow to the viewport, so the column's stretches can centre short content,
    // while taller content scrolls.
    scroll->setWidgetResizable(true);
    // The viewport and the scroll area stay unfilled so that the surface drawn in paintEvent()
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);

    // Has no parent yet; setWidget() below hands it to the scroll area.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    // Room enough that the longest language's page holds at the panel's default height.
    centring->setContentsMargins(40, 36, 40, 28);
    auto* columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(static_cast<int>(ZelkOnboardingMetrics::contentWidth));
    centring->addWidget(columnHolder);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Pairs with the stretch after the button to centre the content vertically.
    column->addStretch();

    auto* icon = new QLabel(columnHolder);
    // The installed icon; the drawn camera stands in when running from the build tree.
    const QIcon appIcon = QApplication::windowIcon();
    icon->setPixmap(appIcon.isNull()
                        ? QPixmap::fromImage(SymbolImage::image(u"camera.viewfinder", 72,
                                                                TD::Colors::primary(TD::currentScheme())))
                        : appIcon.pixmap(72, 72));
    icon->setFixedSize(72, 72);
    // QIcon may return a pixmap smaller than requested; scaling makes it fill the 72-pixel square.
    icon->setScaledContents(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // Created without a parent; adding it to the column's layout gives it to columnHolder.
    auto* title = new ToneLabel(L10n::Splash::welcomeTitle(), TD::Typography::heading(), TD::Colors::primary);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(4);
    auto* subtitle =
        new ToneLabel(L10n::Onboarding::welcomeSubtitle(), TD::Typography::body(), TD::Typography::bodyColor);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(20);
    column->addWidget(makeFeatureList());
    column->addSpacing(12);

    // The row starts from the state known now, before the check at the end of the constructor is
    // requested.
    const ScreenRecordingRow row =
        screenRecordingRow(m_services.permissionStatus(), m_services.requiresRelaunchToActivate());
    // row.action is not passed on, because a press works out its own action in
    // handleScreenRecordingAction().
    m_permissionRow = new PermissionRow(
        QStringLiteral("rectangle.dashed.badge.record"), L10n::Onboarding::screenRecording(), row.description,
        row.status, true, [this] { handleScreenRecordingAction(); }, m_localization, columnHolder);
    column->addWidget(m_permissionRow);
    column->addSpacing(20);

    auto* getStartedButton =
        new TolvButton(L10n::Onboarding::getStarted(), TD::ButtonStyle::primary, columnHolder);
    connect(getStartedButton, &QAbstractButton::clicked, this, &ZelkOnboardingView::getStarted);
    column->addWidget(getStartedButton, 0, Qt::AlignHCenter);
    column->addStretch();
    // Qt treats the main Return key and the keypad's Enter as two keys, so each needs its own
    // shortcut. The window context makes them work wherever the focus is in the window.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ZelkOnboardingView::getStarted);
    }
    // Called once the page has its layout, which QScrollArea needs in order to size and show the
    // widget.
    scroll->setWidget(page);
    // setWidget() turns on the page's background fill, so the transparent style is applied after
    // it to keep the surface visible.
    page->setStyleSheet(QStringLiteral("background: transparent;"));

    // This only starts a check; the row changes when refreshPermission() is called.
    if (m_services.checkPermission)
        m_services.checkPermission();
    // Coming back after granting access elsewhere reads the permission again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Changes to other states are ignored. With the view as context object, the connection
        // ends when the view is destroyed.
        if (state == Qt::ApplicationActive && m_services.checkPermission)
            m_services.checkPermission();
    });
}

// Returns the card without a parent; the caller takes it over by adding it to a layout.
QWidget* ZelkOnboardingView::makeFeatureList() {
    auto* card = new FeatureCard;
    auto* list = new QVBoxLayout(card);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(1); // the divider's line
    for (const Feature& feature : features()) {
        auto* row = new QWidget(card);
        row->setObjectName(feature.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        line->addWidget(new SymbolTile(feature.icon, 36, 8, 18, row), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new ToneLabel(feature.title, TD::Typography::systemFont(13, QFont::DemiBold),
                                       TD::Colors::primary, row));
        auto* detail =
            new ToneLabel(feature.detail, TD::Typography::systemFont(12), TD::Colors::tertiary, row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        // The stretch gives the texts all spare width, which pushes the key caps to the right
        // edge.
        line->addLayout(texts, 1);
        line->addSpacing(12);
        if (feature.shortcut && m_services.keyCaps) {
            // No binding and an empty binding are treated alike: the row gets no caps widget, so
            // no empty space is kept for one.
            if (const auto caps = m_services.keyCaps(*feature.shortcut); caps && !caps->isEmpty())
                line->addWidget(new ShortcutKeycaps(*caps, row), 0, Qt::AlignVCenter);
        }
        list->addWidget(row);
    }
    return card;
}

// Updates the existing row in place from the current state, without asking for a new check.
void ZelkOnboardingView::refreshPermission() {
    const ScreenRecordingRow row =
        screenRecordingRow(m_services.permissionStatus(), m_services.requiresRelaunchToActivate());
    m_permissionRow->setDescription(row.description);
    m_permissionRow->setStatus(row.status);
}

void ZelkOnboardingView::handleScreenRecordingAction() {
    // The state when pressed decides, not the one the row was drawn with.
    const ScreenRecordingRow row =
        screenRecordingRow(m_services.permissionStatus(), m_services.requiresRelaunchToActivate());
    switch (row.action) {
    case PermissionAction::requestPermission:
        if (m_services.requestPermission)
            m_services.requestPermission();
        break;
    case PermissionAction::relaunch:
        relaunch();
        break;
    case PermissionAction::checkPermission:
        if (m_services.checkPermission)
            m_services.checkPermission();
        break;
    // Reached when access became available after the row was drawn, so the press has nothing left
    // to do.
    case PermissionAction::none:
        break;
    }
}

void ZelkOnboardingView::relaunch() {
    // A second press is ignored while a relaunch is under way. The flag is set before the callback
    // runs, so a nested call is stopped too; it stays set on success and is cleared on failure,
    // which allows another try.
    if (m_isRelaunching)
        return;
    m_isRelaunching = true;
    // A missing callback becomes an error result, so it is logged and reset like a failed
    // relaunch.
    const auto result = m_services.relaunch
                            ? m_services.relaunch()
                            : std::expected<void, AppRelaunchError>(std::unexpected(AppRelaunchError{}));
    if (!result) {
        m_isRelaunching = false;
        logErrorMessage(DiagnosticLogCategory::ui, QStringLiteral("Onboarding relaunch failed"),
                        LogContext{{QStringLiteral("error"), result.error().localizedDescription()}});
    }
}

// Shared by the button and both key shortcuts. It does not look at the permission, so onboarding
// can be finished without granting it.
void ZelkOnboardingView::getStarted() {
    if (m_services.markOnboardingCompleted)
        m_services.markOnboardingCompleted();
    // Runs last, after completion is recorded, and nothing here touches the view afterwards, so
    // the callback may take the view down.
    if (m_onDismiss)
        m_onDismiss();
}

void ZelkOnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scheme is read at each paint, so a repaint after a change of appearance uses the new
    // colours.
    TD::paintSurfaceBackground(p, QRectF(rect()), TD::currentScheme());
}
