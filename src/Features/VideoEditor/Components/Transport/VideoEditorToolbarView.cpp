/*
 * Builds the toolbar row once and then mirrors VideoEditorState into it: clicks and shortcuts
 * change the state, the state's signals call refresh, and refresh updates the buttons, the name or
 * rename field, and the popover. A popover that the user dismisses sets the state's flag to false,
 * and syncPopover brings popup and flag back into agreement. Renaming is split: the open or closed
 * flag lives in the state, the error text only in this view.
 */
#include "Features/VideoEditor/Components/Transport/VideoEditorToolbarView.h"

#include "Features/VideoEditor/Components/Inspector/VideoDetailsSidebarView.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/ToolbarButton.h"
#include "Shared/Styles/ToolbarDivider.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The details popover: a popup below the info button. A click outside closes it; a click on the
// info button itself closes it too and is not passed on, so it does not open it again.
class InfoPopover final : public QWidget {
public:
    InfoPopover(QWidget* anchor, std::function<void()> dismissed)
        : QWidget(anchor, Qt::Popup), m_anchor(anchor), m_dismissed(std::move(dismissed)) {
        setObjectName(QStringLiteral("videoInfoPopover"));
        setAccessibleName(L10n::VideoEditor::videoDetails());
        setFixedSize(VideoEditorToolbarView::popoverWidth, VideoEditorToolbarView::popoverHeight);
        // Closing also frees the popup, which is why the toolbar refers to it through a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // Drops the callback, so that no later hide can reach the toolbar; the toolbar's destructor
    // calls this before it deletes the popup.
    void dismissQuietly() { m_dismissed = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A popup also receives presses outside itself, so the global position is mapped into the
        // button's coordinates. The attribute has to be set before the base handler runs, as that
        // handler closes the popup.
        if (m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(event->globalPosition().toPoint())))
            setAttribute(Qt::WA_NoMouseReplay);
        QWidget::mousePressEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // The member is emptied before the call, so the callback runs at most once even if it
        // leads to another hide.
        if (auto dismissed = std::exchange(m_dismissed, nullptr))
            dismissed();
    }

private:
    QPointer<QWidget> m_anchor;
    std::function<void()> m_dismissed;
};

// The layout has no owner yet; the caller hands it over with setLayout or addLayout.
QHBoxLayout* group(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

VideoEditorToolbarView::VideoEditorToolbarView(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("videoEditorToolbarView"));
    // A GIF gets neither sidebar button, so m_left and m_right stay null for the life of the view
    // and their users must check.
    const bool gif = state.isGIF();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);

    // Both sides are widgets and not bare layouts, so that balanceSides can fix their widths.
    m_leftSection = new QWidget(this);
    auto* left = group(8);
    m_leftSection->setLayout(left);
    left->addSpacing(trafficLightsInsetWidth);
    auto* history = group(4);
    // The state is asked again at the click, because the button's enabled look is only as recent
    // as the last refresh.
    m_undo = addButton(QStringLiteral("arrow.uturn.backward"), [this] {
        if (m_state.canUndo())
            m_state.undo();
    });
    m_redo = addButton(QStringLiteral("arrow.uturn.forward"), [this] {
        if (m_state.canRedo())
            m_state.redo();
    });
    history->addWidget(m_undo);
    history->addWidget(m_redo);
    left->addLayout(history);
    left->addWidget(new ToolbarDivider(m_leftSection));
    if (!gif) {
        // Changes only the state; the button's selected look follows when the visibility signal
        // reaches refresh.
        m_left = addButton(QStringLiteral("rectangle.on.rectangle"),
                           [this] { m_state.setLeftSidebarVisible(!m_state.isLeftSidebarVisible()); });
        left->addWidget(m_left);
        left->addWidget(new ToolbarDivider(m_leftSection));
    }
    auto* file = group(4);
    m_reveal = addButton(QStringLiteral("folder"), [this] { m_state.openInFileManager(); });
    m_reveal->setToolTip(L10n::Common::openInFinder());
    m_reveal->setAccessibleName(L10n::Common::openInFinder());
    m_info = addButton(QStringLiteral("info.circle"),
                       [this] { m_state.setVideoInfoSidebarVisible(!m_state.isVideoInfoSidebarVisible()); });
    file->addWidget(m_reveal);
    file->addWidget(m_info);
    left->addLayout(file);
    left->addStretch();
    row->addWidget(m_leftSection);

    auto* centre = group(6);
    centre->addStretch();
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("videoEditorFilename"));
    m_name->setFont(Typography::systemFont(13, QFont::Medium));
    centre->addWidget(m_name);
    m_rename = addButton(QStringLiteral("pencil"), [this] { startRename(); });
    m_rename->setToolTip(L10n::Common::renameFile());
    m_rename->setAccessibleName(L10n::Common::renameFile());
    centre->addWidget(m_rename);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("videoEditorRenameField"));
    m_field->setAccessibleName(L10n::VideoEditor::filenamePlaceholder());
    m_field->setPlaceholderText(L10n::VideoEditor::filenamePlaceholder());
    m_field->setFont(Typography::systemFont(13, QFont::Medium));
    m_field->setFixedWidth(renameFieldWidth);
    m_field->setFrame(false);
    m_field->setTextMargins(8, 4, 8, 4);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border-radius: 6px; }")
            .arg(withOpacity(PlatformColors::primary(palette()), 0.08).name(QColor::HexArgb)));
    // Lets eventFilter see Escape before the field does.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &VideoEditorToolbarView::commitRename);
    centre->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("videoEditorRenameError"));
    m_error->setFont(Typography::systemFont(10));
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(Qt::red));
    m_error->setPalette(red);
    centre->addWidget(m_error);
    centre->addStretch();
    // The stretch gives the centre all the spare width, since both sides are fixed.
    row->addLayout(centre, 1);

    m_rightSection = new QWidget(this);
    auto* right = group(8);
    m_rightSection->setLayout(right);
    right->addStretch();
    if (!gif) {
        m_right = addButton(QStringLiteral("sidebar.right"),
                            [this] { m_state.setRightSidebarVisible(!m_state.isRightSidebarVisible()); });
        right->addWidget(m_right);
    }
    row->addWidget(m_rightSection);

    // The window's keys; a disabled button's key does nothing, and a focused text field keeps
    // the plain keys it types.
    const auto shortcut = [this](const QKeySequence& keys, ToolbarButton* button) {
        // Without a button there is no shortcut, so a GIF leaves Ctrl+B and Ctrl+Shift+B unbound
        // here.
        if (!button)
            return;
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        // The button is the connection's context object, so the captured pointer is not used once
        // the button is gone. The action is read from the configuration at each press.
        connect(s, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->configuration().action();
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), m_undo);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), m_redo);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), m_left);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), m_right);
    shortcut(QKeySequence(Qt::Key_I), m_info);

    // The signals share one slot: refresh reads the whole state anew and need not know which of
    // them fired.
    for (auto signal : {&VideoEditorState::undoStateChanged, &VideoEditorState::isLeftSidebarVisibleChanged,
                        &VideoEditorState::isRightSidebarVisibleChanged,
                        &VideoEditorState::isVideoInfoSidebarVisibleChanged,
                        &VideoEditorState::isRenamingFileChanged, &VideoEditorState::sourceURLChanged})
        connect(&state, signal, this, &VideoEditorToolbarView::refresh);
    refresh();
    balanceSides();
}

VideoEditorToolbarView::~VideoEditorToolbarView() {
    // The popup is a child of the info button and would otherwise die in the QWidget destructor,
    // after the members its callback uses are gone. The cast holds because only syncPopover stores
    // a popup in m_popover, and it stores an InfoPopover.
    if (m_popover) {
        static_cast<InfoPopover*>(m_popover.data())->dismissQuietly();
        delete m_popover;
    }
}

// The button starts as a child of the toolbar; a layout installed on one of the side sections
// moves it to that section.
ToolbarButton* VideoEditorToolbarView::addButton(const QString& symbol, std::function<void()> action) {
    ToolbarButton::Configuration configuration;
    configuration.icon = symbol;
    configuration.action = std::move(action);
    // Tab reaches it (the button's own policy); a click leaves the focus where it was.
    return new ToolbarButton(std::move(configuration), this);
}

QString VideoEditorToolbarView::filenameWithoutExtension(const QUrl& url) {
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    // A name without a dot comes back whole, and ".mov" gives an empty string.
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

int VideoEditorToolbarView::reservedSideWidth() const {
    return std::max(m_leftSection->width(), m_rightSection->width());
}

// Fixes both sides at the larger hint: hints of 180 and 44 give two sides of 180. It runs once, at
// the end of the constructor, so a button added later would not be counted.
void VideoEditorToolbarView::balanceSides() {
    const int width = std::max(m_leftSection->sizeHint().width(), m_rightSection->sizeHint().width());
    m_leftSection->setFixedWidth(width);
    m_rightSection->setFixedWidth(width);
}

void VideoEditorToolbarView::refresh() {
    const auto dim = [](ToolbarButton* button, bool enabled) {
        // Edits a copy of the current configuration, which keeps the icon and action that
        // addButton put there.
        auto configuration = button->configuration();
        configuration.opacity = enabled ? 1.0 : 0.4;
        button->setConfiguration(configuration);
        button->setEnabled(enabled);
    };
    dim(m_undo, m_state.canUndo());
    dim(m_redo, m_state.canRedo());
    m_undo->setToolTip(L10n::VideoEditor::undoShortcutHint());
    m_undo->setAccessibleName(L10n::VideoEditor::undoShortcutHint());
    m_redo->setToolTip(L10n::VideoEditor::redoShortcutHint());
    m_redo->setAccessibleName(L10n::VideoEditor::redoShortcutHint());
    const QColor accent = ZoomColors::primary(palette());
    const auto toggle = [&](ToolbarButton* button, bool on, const QString& hint) {
        if (!button)
            return;
        auto configuration = button->configuration();
        configuration.isSelected = on;
        configuration.highlightColor = accent;
        button->setConfiguration(configuration);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
    };
    const bool left = m_state.isLeftSidebarVisible(), right = m_state.isRightSidebarVisible();
    const bool info = m_state.isVideoInfoSidebarVisible();
    toggle(m_left, left,
           left ? L10n::VideoEditor::hideLeftSidebarHint() : L10n::VideoEditor::showLeftSidebarHint());
    toggle(m_right, right,
           right ? L10n::VideoEditor::hideRightSidebarHint() : L10n::VideoEditor::showRightSidebarHint());
    // The filled icon is set before toggle runs, because toggle copies the configuration it finds
    // and so carries the icon along.
    auto infoConfiguration = m_info->configuration();
    infoConfiguration.selectedIcon = QStringLiteral("info.circle.fill");
    m_info->setConfiguration(infoConfiguration);
    toggle(m_info, info,
           info ? L10n::VideoEditor::hideVideoInfoHint() : L10n::VideoEditor::showVideoInfoHint());

    const QString name = m_state.filename();
    // Cutting in the middle keeps both ends of a name wider than 320 pixels readable; the tooltip
    // holds it whole.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, maximumNameWidth));
    m_name->setToolTip(name);
    const bool renaming = m_state.isRenamingFile();
    m_name->setVisible(!renaming);
    m_rename->setVisible(!renaming);
    m_field->setVisible(renaming);
    // Only the change from closed to open fills the field. A refresh during the rename, say after
    // an undo, leaves the typed text alone.
    if (renaming && !m_wasRenaming) {
        // The field opens with the current name, whoever opened it.
        m_field->setText(filenameWithoutExtension(m_state.sourceURL()));
        m_field->selectAll();
        m_field->setFocus(Qt::OtherFocusReason);
    }
    m_wasRenaming = renaming;
    m_error->setVisible(m_renameError.has_value());
    m_error->setText(m_renameError.value_or(QString()));
    syncPopover();
}

void VideoEditorToolbarView::startRename() {
    m_field->setText(filenameWithoutExtension(m_state.sourceURL()));
    // Cleared before the flag is set, because refresh shows whatever m_renameError holds when the
    // flag's signal calls it.
    showRenameError(std::nullopt);
    m_state.setRenamingFile(true);
}

// A failure returns early, so the field stays open with the typed text and the reason beside it.
// Success closes the field, and the direct refresh brings the new name into the label without
// waiting for a signal.
void VideoEditorToolbarView::commitRename() {
    const auto renamed = m_state.renameFile(m_field->text());
    if (!renamed) {
        showRenameError(renamed.error().description);
        return;
    }
    showRenameError(std::nullopt);
    m_state.setRenamingFile(false);
    refresh();
}

// Leaves the file alone. The typed text needs no reset, as the next opening fills the field from
// the source URL.
void VideoEditorToolbarView::cancelRename() {
    showRenameError(std::nullopt);
    m_state.setRenamingFile(false);
}

// The error is no part of VideoEditorState, so no signal announces it and the label is updated
// here directly.
void VideoEditorToolbarView::showRenameError(std::optional<QString> message) {
    m_renameError = std::move(message);
    m_error->setVisible(m_renameError.has_value());
    m_error->setText(
        m_error->fontMetrics().elidedText(m_renameError.value_or(QString()), Qt::ElideRight, 320));
}

bool VideoEditorToolbarView::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before it tries any shortcut, and accepting it makes the key
    // arrive as a plain KeyPress. Only the KeyPress cancels, so one Escape cancels once. The type
    // is tested before the cast, as other events are not key events.
    if (watched == m_field &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape belongs to the field while it is open, not to the window's Escape.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            cancelRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens or closes the popup to match the state's flag and does nothing when they already agree; a
// set m_popover means that one is open.
void VideoEditorToolbarView::syncPopover() {
    const bool shown = m_state.isVideoInfoSidebarVisible();
    // The pointer is cleared before close(), because closing hides the popup, and its callback
    // touches the state and can lead back here.
    if (!shown && m_popover) {
        // Closed now, deleted later: a new one may open before then.
        std::exchange(m_popover, nullptr)->close();
        return;
    }
    if (!shown || m_popover)
        return;
    // The callback clears m_popover before it changes the flag, so the refresh that the flag's
    // signal causes finds nothing left to close.
    auto* popover = new InfoPopover(m_info, [this] {
        m_popover = nullptr;
        m_state.setVideoInfoSidebarVisible(false);
    });
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // A new view each time: it reads the file's attributes afresh, on a worker.
    layout->addWidget(new VideoDetailsSidebarView(m_state, m_reader, QLocale(), popover));
    auto* close = new QShortcut(QKeySequence(Qt::Key_I), popover);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { m_state.setVideoInfoSidebarVisible(false); });
    // Centred below the info button, kept on its screen.
    QPoint below = m_info->mapToGlobal(QPoint(m_info->width() / 2 - popoverWidth / 2, m_info->height() + 4));
    if (const QScreen* screen = m_info->screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: with pixels 0 to 1919 the
        // furthest left edge is 1920 - 320 = 1600. On a screen narrower than the popup the inner
        // max keeps the upper bound from dropping below the lower one, which std::clamp does not
        // allow.
        below.setX(
            std::clamp(below.x(), room.left(), std::max(room.left(), room.right() + 1 - popoverWidth)));
        below.setY(
            std::clamp(below.y(), room.top(), std::max(room.top(), room.bottom() + 1 - popoverHeight)));
    }
    popover->move(below);
    // Stored before show(), so a refresh that runs meanwhile finds the popup and opens no second
    // one.
    m_popover = popover;
    popover->show();
}
