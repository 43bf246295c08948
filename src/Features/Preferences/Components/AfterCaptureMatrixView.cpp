/*
 * Builds a grid of checkboxes, one for each pair of action and capture type, and keeps it in step
 * with the manager in both directions. The constructor lays out headings, texts and switches, then
 * fills in the states through refresh(). A click is written to the manager at once; its
 * afterCaptureActionsChanged signal leads back to refresh(), which sets the boxes with their
 * signals blocked, so the round trip ends there. The enum values of a pair serve as its indexes
 * into m_toggles.
 */
#include "AfterCaptureMatrixView.h"

#include "Features/Preferences/PreferencesManager.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AfterCapture.h"
#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The narrowest column; a longer heading in another language widens every column to it.
constexpr int minimumColumnWidth = 70;

// The label has no parent yet; the layout it is added to gives it one. The palette role, rather
// than a fixed colour, sets its muted text colour.
QLabel* secondaryLabel(const QString& text, double pointSize) {
    auto* label = new QLabel(text);
    label->setFont(Typography::systemFont(pointSize));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

AfterCaptureMatrixView::AfterCaptureMatrixView(PreferencesManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 28);
    grid->setColumnStretch(1, 1);
    int columnWidth = minimumColumnWidth;
    // Finds one width for all columns: the widest heading, measured in the 10-point font the
    // headings use, plus 4. A widest heading of 81 gives 85, while one of 50 gives 54 and leaves
    // the minimum of 70 in force.
    for (CaptureType type : EnumCases<CaptureType>::all)
        columnWidth = std::max(
            columnWidth, QFontMetrics(Typography::systemFont(10)).horizontalAdvance(displayName(type)) + 4);
    // Columns 0 and 1 belong to the icon and the texts, so the capture types start at 2; row 0
    // holds the headings, so the actions start at row 1.
    int column = 2;
    for (CaptureType type : EnumCases<CaptureType>::all) {
        QLabel* heading = secondaryLabel(displayName(type), 10);
        heading->setFixedWidth(columnWidth);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, column++);
    }
    int row = 1;
    for (AfterCaptureAction action : EnumCases<AfterCaptureAction>::all) {
        auto* icon = new QLabel;
        icon->setFixedWidth(28);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(QPixmap::fromImage(SymbolImage::image(
            iconName(action), 17, PlatformColors::secondary(palette()), devicePixelRatioF())));
        grid->addWidget(icon, row, 0);
        auto* texts = new QWidget;
        auto* textLayout = new QVBoxLayout(texts);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(2);
        auto* title = new QLabel(displayName(action));
        title->setFont(Typography::systemFont(13, QFont::Medium));
        textLayout->addWidget(title);
        textLayout->addWidget(secondaryLabel(description(action), 10));
        grid->addWidget(texts, row, 1);
        column = 2;
        for (CaptureType type : EnumCases<CaptureType>::all) {
            auto* toggle = new QCheckBox;
            toggle->setAccessibleName(
                L10n::AfterCapture::accessibilityLabel(displayName(action), displayName(type)));
            // A pair that cannot be enabled still gets its checkbox, greyed out at 0.3, so the
            // grid has no holes and refresh() finds a widget in every cell.
            if (!canEnableAfterCaptureAction(action, type)) {
                toggle->setEnabled(false);
                auto* faded = new QGraphicsOpacityEffect(toggle);
                faded->setOpacity(0.3);
                toggle->setGraphicsEffect(faded);
            }
            // The lambda copies action and type because both are loop variables that are gone by
            // the time a click arrives.
            connect(toggle, &QAbstractButton::toggled, this,
                    [this, action, type](bool on) { m_manager.setAction(action, type, on); });
            // The wrapper has the heading's width, which keeps the small checkbox centred under
            // its heading.
            auto* cell = new QWidget;
            cell->setFixedWidth(columnWidth);
            auto* cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->addWidget(toggle, 0, Qt::AlignCenter);
            grid->addWidget(cell, row, column++);
            m_toggles[size_t(action)][size_t(type)] = toggle;
        }
        ++row;
    }
    // Runs only after both loops, since refresh() dereferences every entry of m_toggles.
    refresh();
    connect(&m_manager, &PreferencesManager::afterCaptureActionsChanged, this,
            &AfterCaptureMatrixView::refresh);
}

QAbstractButton* AfterCaptureMatrixView::toggle(AfterCaptureAction action, CaptureType type) const {
    return m_toggles[size_t(action)][size_t(type)];
}

void AfterCaptureMatrixView::refresh() {
    for (AfterCaptureAction action : EnumCases<AfterCaptureAction>::all)
        for (CaptureType type : EnumCases<CaptureType>::all) {
            QAbstractButton* cell = toggle(action, type);
            // Without the blocker setChecked() would emit toggled and send each changed state back
            // to the manager in the middle of the refresh.
            const QSignalBlocker blocker(cell);
            cell->setChecked(m_manager.isActionEnabled(action, type));
        }
}

QString AfterCaptureMatrixView::iconName(AfterCaptureAction action) {
    switch (action) {
    case AfterCaptureAction::showQuickAccess:
        return QStringLiteral("rectangle.on.rectangle.angled");
    case AfterCaptureAction::copyFile:
        return QStringLiteral("doc.on.clipboard");
    case AfterCaptureAction::save:
        return QStringLiteral("square.and.arrow.down");
    case AfterCaptureAction::openAnnotate:
        return QStringLiteral("pencil.and.outline");
    }
    // Reached only by a value outside the named cases. Leaving out a default label lets the
    // compiler warn when a new action has no icon.
    return {};
}

QString AfterCaptureMatrixView::description(AfterCaptureAction action) {
    switch (action) {
    case AfterCaptureAction::showQuickAccess:
        return L10n::AfterCapture::showQuickAccessDescription();
    case AfterCaptureAction::copyFile:
        return L10n::AfterCapture::copyFileDescription();
    case AfterCaptureAction::save:
        return L10n::AfterCapture::saveDescription();
    case AfterCaptureAction::openAnnotate:
        return L10n::AfterCapture::openAnnotateDescription();
    }
    return {};
}
