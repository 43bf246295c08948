/*
 * Builds the settings window's content and keeps it in step with the navigation state. Sidebar
 * clicks, the Back and Forward buttons and their keys change nothing on screen themselves: they
 * call the navigation state, whose selectedTabChanged signal runs showSelectedTab, which marks the
 * sidebar row, replaces the pane through the registry and emits paneChanged. Changes to the two
 * history stacks enable or disable the buttons. A theme change takes a second path: a new palette
 * is set, Qt answers with a PaletteChange event, and the symbols are drawn again in the new text
 * colour.
 */
#include "PreferencesView.h"

#include "FocusedControlWheel.h"
#include "PreferencesNavigationState.h"
#include "PreferencesPaneRegistry.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/PreferencesGeneral.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Item data holding a row's tab as an int. Gap items leave it unset, so code asks isValid() to
// tell a row from a gap; testing the number would not do, since general is 0.
constexpr int tabRole = Qt::UserRole + 1;
constexpr int groupSpacing = 10;

// setColor without a group writes the colour for Active, Inactive and Disabled alike, so the three
// Disabled lines must stay last or they would be overwritten. They keep the same 235 grey at alpha
// 100 of 255, about 39%.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(46, 46, 48));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(58, 58, 60));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::ToolTipBase, QColor(58, 58, 60));
    p.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    p.setColor(QPalette::PlaceholderText, QColor(235, 235, 235, 110));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(70, 70, 72));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(235, 235, 235, 100));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(235, 235, 235, 100));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(235, 235, 235, 100));
    return p;
}

// The text colour and the screen's pixel ratio are fixed into the pixmap here, so an icon does not
// follow a palette change until renderSymbols makes a new one.
QIcon symbolIcon(const QString& symbol, double side, const QWidget* widget) {
    return QIcon(QPixmap::fromImage(SymbolImage::image(
        symbol, side, PlatformColors::primary(widget->palette()), widget->devicePixelRatioF())));
}

// Sets no icon: the symbol's name is kept as a property for renderSymbols to read, both at first
// and after a palette change. NoFocus lets a click leave keyboard focus where it was.
QToolButton* navigationButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setProperty("symbol", symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PreferencesView::PreferencesView(PreferencesNavigationState& navigation, PreferencesPaneRegistry& registry,
                                 ThemeManager* theme, QWidget* parent)
    : QWidget(parent), m_navigation(navigation), m_registry(registry), m_theme(theme) {
    new FocusedControlWheel(this);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Sidebar: neither collapsible nor resizable, so a plain fixed-width column.
    auto* sidebarColumn = new QWidget(this);
    sidebarColumn->setFixedWidth(fixedSidebarWidth);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(8, 10, 8, 8);
    sidebarLayout->setSpacing(6);
    m_sidebar = new QListWidget(sidebarColumn);
    m_sidebar->setAccessibleName(L10n::PreferencesGeneral::sidebarAccessibilityLabel());
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebarLayout->addWidget(m_sidebar, 1);
    m_badgeSlot = new QWidget(sidebarColumn);
    auto* badgeLayout = new QHBoxLayout(m_badgeSlot);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* badge = registry.makeUpdateBadge())
        badgeLayout->addWidget(badge);
    else
        badgeLayout->setAlignment(Qt::AlignHCenter);
    sidebarLayout->addWidget(m_badgeSlot);
    root->addWidget(sidebarColumn);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    root->addWidget(divider);

    auto* detail = new QWidget(this);
    // 480 beside the sidebar's 220 makes 700, the minimum width the window controller sets, with
    // the divider not counted.
    detail->setMinimumWidth(minimumDetailWidth);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 4);
    toolbar->setSpacing(2);
    m_back =
        navigationButton(QStringLiteral("chevron.left"), L10n::PreferencesGeneral::navigationBack(), detail);
    m_forward = navigationButton(QStringLiteral("chevron.right"),
                                 L10n::PreferencesGeneral::navigationForward(), detail);
    toolbar->addWidget(m_back);
    toolbar->addWidget(m_forward);
    toolbar->addSpacing(8);
    m_title = new QLabel(detail);
    m_title->setFont(Typography::systemFont(15, QFont::DemiBold));
    toolbar->addWidget(m_title, 1);
    detailLayout->addLayout(toolbar);
    m_paneLayout = new QVBoxLayout;
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addLayout(m_paneLayout, 1);
    root->addWidget(detail, 1);

    connect(m_back, &QToolButton::clicked, &m_navigation, &PreferencesNavigationState::goBack);
    connect(m_forward, &QToolButton::clicked, &m_navigation, &PreferencesNavigationState::goForward);
    // In-window shortcuts follow Qt's mapping: ⌘[ is Ctrl+[.
    auto* backKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    auto* forwardKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), this);
    connect(backKey, &QShortcut::activated, &m_navigation, &PreferencesNavigationState::goBack);
    connect(forwardKey, &QShortcut::activated, &m_navigation, &PreferencesNavigationState::goForward);

    buildSidebar();
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Only a row with a pane selects; the gaps between groups cannot be chosen.
        if (item && item->data(tabRole).isValid())
            m_navigation.select(PreferencesTab(item->data(tabRole).toInt()));
    });
    // Must be connected before the first showSelectedTab below: for a remembered tab without a
    // pane that call just changes the selection and returns, and this signal is what brings
    // General up.
    connect(&m_navigation, &PreferencesNavigationState::selectedTabChanged, this,
            &PreferencesView::showSelectedTab);
    connect(&m_navigation, &PreferencesNavigationState::backStackChanged, this,
            &PreferencesView::syncNavigationButtons);
    connect(&m_navigation, &PreferencesNavigationState::forwardStackChanged, this,
            &PreferencesView::syncNavigationButtons);
    if (m_theme)
        connect(m_theme, &ThemeManager::systemAppearanceChanged, this, &PreferencesView::applyColorScheme);
    applyColorScheme();
    // Needed besides applyColorScheme: setting a palette equal to the current one can pass without
    // a PaletteChange, and the icons would stay blank.
    renderSymbols();
    showSelectedTab();
    syncNavigationButtons();
}

// Registered tabs become rows, and a gap goes in before the first row of a group when there are
// rows above it. With groups {a}, {b}, {c, d} and b not registered, the list is a, gap, c, d: the
// empty group adds neither a row nor a second gap.
void PreferencesView::buildSidebar() {
    bool needsGap = false;
    for (const QList<PreferencesTab>& group : PreferencesTabs::groups()) {
        bool groupHasRows = false;
        for (const PreferencesTab tab : group) {
            if (!m_registry.contains(tab))
                continue;
            if (needsGap && !groupHasRows) {
                auto* gap = new QListWidgetItem(m_sidebar);
                gap->setFlags(Qt::NoItemFlags);
                gap->setSizeHint(QSize(0, groupSpacing));
            }
            groupHasRows = true;
            auto* row = new QListWidgetItem(PreferencesTabs::title(tab), m_sidebar);
            row->setData(tabRole, int(tab));
            row->setSizeHint(QSize(0, 28));
        }
        needsGap = needsGap || groupHasRows;
    }
}

void PreferencesView::showSelectedTab() {
    PreferencesTab tab = m_navigation.selectedTab();
    // General is exempt, so the fallback cannot send itself round again; if it has no pane either,
    // the null check after makePane covers that.
    if (!m_registry.contains(tab) && tab != PreferencesTab::general) {
        // A pane remembered from a build that had it.
        logWarning(DiagnosticLogCategory::preferences,
                   QStringLiteral("Requested feature is not part of this build"),
                   LogContext{{QStringLiteral("feature"), toRaw(tab)}});
        m_navigation.setSelectedTab(PreferencesTab::general);
        return; // the change signal comes back here
    }
    syncSidebarSelection();
    // m_shownTab starts as general, so it alone cannot tell that nothing is shown yet; m_pane is
    // null until a pane has been made.
    if (m_pane && tab == m_shownTab)
        return;
    // Only the selected pane exists: the one left is thrown away with its view state.
    delete m_pane;
    m_shownTab = tab;
    m_pane = m_registry.makePane(tab);
    if (m_pane)
        m_paneLayout->addWidget(m_pane);
    m_title->setText(PreferencesTabs::title(tab));
    syncNavigationButtons();
    // Comes last because listeners read shownTab(), which must already name the new pane.
    Q_EMIT paneChanged(tab);
}

void PreferencesView::syncSidebarSelection() {
    // Without the blocker, setCurrentItem would raise currentItemChanged and send the tab back
    // into select() as if the user had clicked it.
    const QSignalBlocker blocker(m_sidebar);
    for (int i = 0; i < m_sidebar->count(); ++i) {
        QListWidgetItem* item = m_sidebar->item(i);
        if (item->data(tabRole).isValid() &&
            PreferencesTab(item->data(tabRole).toInt()) == m_navigation.selectedTab()) {
            m_sidebar->setCurrentItem(item);
            return;
        }
    }
    m_sidebar->clearSelection();
}

void PreferencesView::syncNavigationButtons() {
    m_back->setEnabled(!m_navigation.backStack().isEmpty());
    m_forward->setEnabled(!m_navigation.forwardStack().isEmpty());
}

void PreferencesView::applyColorScheme() {
    const bool dark = m_theme && m_theme->systemAppearance() == ColorScheme::dark;
    setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    setAutoFillBackground(true);
}

void PreferencesView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyColorScheme redraws the icons by this route. The handler needs the buttons and the list
    // to exist, so the constructor applies a scheme after making them.
    if (event->type() == QEvent::PaletteChange)
        renderSymbols();
}

void PreferencesView::renderSymbols() {
    for (QToolButton* button : {m_back, m_forward})
        button->setIcon(symbolIcon(button->property("symbol").toString(), 14, this));
    for (int i = 0; i < m_sidebar->count(); ++i) {
        QListWidgetItem* item = m_sidebar->item(i);
        // Gaps are skipped: without tab data they would read as 0 and get General's icon.
        if (item->data(tabRole).isValid())
            item->setIcon(
                symbolIcon(PreferencesTabs::symbol(PreferencesTab(item->data(tabRole).toInt())), 13, this));
    }
}
