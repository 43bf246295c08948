/*
 * Builds the panel where a recording is set up and started. Clicks and menu picks write into the
 * shared RecordingToolbarState, whose changed signal leads back to refresh(), so the widgets show
 * the state and keep no settings of their own. The device and mouse menus are rebuilt from the
 * state whenever they are about to open. The state is held by reference, so it has to outlive the
 * panel.
 */
#include "QuorRecordPanelView.h"

#include "Features/Recording/Models/RecordingOutputMode.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "QuorControls.h"
#include "Shared/Localization/Texts/Camera.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Microphone.h"
#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace T = QuorScreenshotTheme;

// Builds the children from top to bottom, then wires the state and fills the widgets. The two
// DeviceList functions may be empty, in which case the menus offer a single system default row; an
// empty onRecord makes recording a no-op.
QuorRecordPanelView::QuorRecordPanelView(RecordingToolbarState& state, ColorScheme scheme,
                                         std::function<void()> onRecord, DeviceList microphones,
                                         DeviceList cameras, QWidget* parent)
    : QWidget(parent), m_state(state), m_scheme(scheme), m_onRecord(std::move(onRecord)),
      m_microphones(std::move(microphones)), m_cameras(std::move(cameras)) {
    setObjectName(QStringLiteral("QuorRecordPanelView"));
    setAccessibleName(L10n::QuorRecord::recordScreen());
    setFixedWidth(panelWidth);
    // The panel itself has to accept keyboard focus, or keyPressEvent() would not see Return.
    setFocusPolicy(Qt::StrongFocus);
    quorPanelChrome(this, T::panelCornerRadius, scheme);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(14);

    auto* record = new QuorFilledButton(L10n::RecordingToolbar::record(), T::brandBlue, 36, 14, this);
    record->setAccessibleDescription(L10n::RecordingToolbar::startRecordingHint());
    record->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The same two checks stand in keyPressEvent(), which calls m_onRecord directly and not
    // through the button. A change to the conditions for starting belongs in both places.
    connect(record, &QAbstractButton::clicked, this, [this] {
        if (!m_state.isPreparingToRecord() && m_onRecord)
            m_onRecord();
    });
    m_record = record;
    column->addWidget(record);

    auto* formats = new QHBoxLayout;
    formats->setContentsMargins(4, 0, 4, 0);
    formats->setSpacing(18);
    auto* caption = new QLabel(L10n::RecordingToolbar::formatSection(), this);
    QFont captionFont = caption->font();
    captionFont.setPixelSize(13);
    caption->setFont(captionFont);
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, T::secondaryText(scheme));
    caption->setPalette(captionPalette);
    formats->addWidget(caption);
    // The clicks only write the mode. Which circle is filled is settled by refresh(), which
    // derives both from one value, so the two cannot be checked together there.
    m_mp4 = new QuorRadioButton(RecordingOutputModes::displayName(RecordingOutputMode::video), scheme, this);
    m_gif = new QuorRadioButton(RecordingOutputModes::displayName(RecordingOutputMode::gif), scheme, this);
    connect(m_mp4, &QAbstractButton::clicked, this,
            [this] { m_state.setOutputMode(RecordingOutputMode::video); });
    connect(m_gif, &QAbstractButton::clicked, this,
            [this] { m_state.setOutputMode(RecordingOutputMode::gif); });
    formats->addWidget(m_mp4);
    formats->addWidget(m_gif);
    formats->addStretch(1);
    column->addLayout(formats);

    auto* devices = new QHBoxLayout;
    // With no spacing, the 300 wide panel less its two 16 margins leaves 268 for the row, or 67
    // for each of the four tiles when their minimum sizes allow it.
    devices->setSpacing(0);
    auto* speaker = new QuorDeviceTile(L10n::QuorRecord::speaker(), false, scheme, this);
    // Speaker is the one tile without a menu: its click flips the wish in captureAudio(), while
    // refresh() draws recordsSystemAudio(), so the symbol shows what the state reports as recorded
    // and not just the switch.
    connect(speaker, &QAbstractButton::clicked, this,
            [this] { m_state.setCaptureAudio(!m_state.captureAudio()); });
    m_speaker = speaker;
    m_microphone = new QuorDeviceTile(L10n::RecordingToolbar::microphoneInput(), true, scheme, this);
    m_microphone->setAccessibleName(L10n::Microphone::options());
    m_camera = new QuorDeviceTile(L10n::QuorRecord::camera(), true, scheme, this);
    m_camera->setAccessibleName(L10n::Camera::options());
    m_mouse = new QuorDeviceTile(L10n::QuorRecord::mouseEffects(), true, scheme, this);
    m_mouse->setToolTip(L10n::QuorRecord::mouseEffects());
    // The menus must exist before the connections below, which reach them through menu(). Each has
    // its tile as parent and is deleted with it.
    for (QToolButton* tile : {m_microphone, m_camera, m_mouse}) {
        auto* menu = new QMenu(tile);
        tile->setMenu(menu);
    }
    connect(m_microphone->menu(), &QMenu::aboutToShow, this, &QuorRecordPanelView::fillMicrophoneMenu);
    connect(m_camera->menu(), &QMenu::aboutToShow, this, &QuorRecordPanelView::fillCameraMenu);
    connect(m_mouse->menu(), &QMenu::aboutToShow, this, &QuorRecordPanelView::fillMouseMenu);
    // The four tiles share the width equally.
    for (QWidget* tile : std::initializer_list<QWidget*>{speaker, m_microphone, m_camera, m_mouse})
        devices->addWidget(tile, 1, Qt::AlignTop);
    column->addLayout(devices);

    // This comes after all children are made, because refresh() uses the record button, both
    // format buttons and the four tiles without null checks.
    connect(&m_state, &RecordingToolbarState::changed, this, &QuorRecordPanelView::refresh);
    refresh();
    // The menus are filled before they open; fill them now too, so they can be read at once.
    fillMicrophoneMenu();
    fillCameraMenu();
    fillMouseMenu();
}

// Brings every widget in line with the state. It runs on each change of the state and so must not
// write to the state itself, or it would call itself again through the signal.
void QuorRecordPanelView::refresh() {
    const bool gif = m_state.outputMode() == RecordingOutputMode::gif;
    m_record->setEnabled(!m_state.isPreparingToRecord());
    m_mp4->setChecked(!gif);
    m_gif->setChecked(gif);
    // The members are kept as Qt base classes because the header does not include the painted
    // controls. The casts hold as long as the constructor makes these four as QuorDeviceTile.
    auto* speaker = static_cast<QuorDeviceTile*>(m_speaker);
    speaker->setSymbol(m_state.recordsSystemAudio() ? QStringLiteral("speaker.wave.2")
                                                    : QStringLiteral("speaker.slash"),
                       m_state.recordsSystemAudio());
    // In GIF mode the speaker and microphone tiles are disabled and their tooltips say why. The
    // camera and mouse tiles stay enabled in both formats.
    speaker->setEnabled(!gif);
    speaker->setToolTip(gif ? L10n::QuorRecord::notRecordedInGIF() : L10n::RecordingToolbar::systemAudio());
    speaker->setAccessibleDescription(m_state.recordsSystemAudio() ? L10n::Common::on()
                                                                   : L10n::Common::off());
    auto* mic = static_cast<QuorDeviceTile*>(m_microphone);
    mic->setSymbol(m_state.recordsMicrophone() ? QStringLiteral("mic") : QStringLiteral("mic.slash"),
                   m_state.recordsMicrophone());
    mic->setEnabled(!gif);
    mic->setToolTip(gif ? L10n::QuorRecord::notRecordedInGIF() : L10n::Microphone::chooseInput());
    auto* camera = static_cast<QuorDeviceTile*>(m_camera);
    camera->setSymbol(m_state.captureCamera() ? QStringLiteral("video") : QStringLiteral("video.slash"),
                      m_state.captureCamera());
    camera->setToolTip(m_state.captureCamera() ? L10n::Camera::on() : L10n::Camera::off());
    static_cast<QuorDeviceTile*>(m_mouse)->setSymbol(
        m_state.hasMouseEffects() ? QStringLiteral("cursorarrow.rays") : QStringLiteral("cursorarrow.slash"),
        m_state.hasMouseEffects());
}

namespace {

// Adds a checkable row and sets its mark before the caller connects to it. That order matters for
// fillMouseMenu(), which listens to toggled: marking a row that is already connected would write
// the value back into the state while the menu is being built.
QAction* checkedAction(QMenu* menu, const QString& title, bool checked) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

void QuorRecordPanelView::fillMicrophoneMenu() {
    QMenu* menu = m_microphone->menu();
    // Clearing deletes the old actions, which the menu owns, and their connections go with them,
    // so repeated fills do not stack up handlers.
    menu->clear();
    const bool on = m_state.captureMicrophone();
    connect(checkedAction(menu, L10n::Microphone::doNotUse(), !on), &QAction::triggered, this,
            [this] { m_state.setCaptureMicrophone(false); });
    menu->addSeparator();
    // The selected ID is handed to the provider with each fill, so the rows can take the current
    // choice into account.
    const std::vector<DeviceRow> rows =
        m_microphones
            ? m_microphones(m_state.microphoneDeviceID())
            : std::vector<DeviceRow>{{QStringLiteral("system-default"), L10n::Microphone::systemDefault()}};
    for (const DeviceRow& row : rows) {
        // The sound server never refuses a microphone: the choice applies at once.
        connect(checkedAction(menu, row.title, on && m_state.microphoneDeviceID() == row.id),
                &QAction::triggered, this, [this, id = row.id] {
                    // The device is set before capture is switched on, so whatever reacts to the
                    // switch already finds the new device. The ID is captured by copy because the
                    // rows are gone once this function returns.
                    m_state.setMicrophoneDeviceID(id);
                    m_state.setCaptureMicrophone(true);
                });
    }
}

void QuorRecordPanelView::fillCameraMenu() {
    QMenu* menu = m_camera->menu();
    menu->clear();
    // A device row is ticked only while the camera is on. With the camera off and "system-default"
    // stored, just the row for not using it carries the mark, and the stored ID is kept for later.
    const bool on = m_state.captureCamera();
    connect(checkedAction(menu, L10n::Camera::doNotUse(), !on), &QAction::triggered, this,
            [this] { m_state.setCaptureCamera(false); });
    menu->addSeparator();
    const std::vector<DeviceRow> rows =
        m_cameras ? m_cameras(m_state.cameraDeviceID())
                  : std::vector<DeviceRow>{{QStringLiteral("system-default"), L10n::Camera::systemDefault()}};
    for (const DeviceRow& row : rows) {
        connect(checkedAction(menu, row.title, on && m_state.cameraDeviceID() == row.id), &QAction::triggered,
                this, [this, id = row.id] {
                    // Refused: the alert, and the choice stays as it was.
                    if (cameraAccessGranted && !cameraAccessGranted()) {
                        if (showCameraAccessAlert)
                            showCameraAccessAlert();
                        // Leaving before both setters keeps the device and the switch untouched.
                        // Access is asked for at the moment of the pick, so hooks assigned after
                        // construction still count, even though the constructor has already filled
                        // this menu once.
                        return;
                    }
                    m_state.setCameraDeviceID(id);
                    m_state.setCaptureCamera(true);
                });
    }
}

// The four rows are independent switches, not one choice as in the device menus. They use toggled,
// which hands over the new value, so no handler has to read the old one and invert it.
void QuorRecordPanelView::fillMouseMenu() {
    QMenu* menu = m_mouse->menu();
    menu->clear();
    connect(checkedAction(menu, L10n::QuorRecord::clickEffect(), m_state.highlightClicks()),
            &QAction::toggled, this, [this](bool on) { m_state.setHighlightClicks(on); });
    connect(checkedAction(menu, L10n::QuorRecord::highlightEffect(), m_state.highlightCursor()),
            &QAction::toggled, this, [this](bool on) { m_state.setHighlightCursor(on); });
    menu->addSeparator();
    connect(checkedAction(menu, L10n::RecordingToolbar::showKeystrokes(), m_state.showKeystrokes()),
            &QAction::toggled, this, [this](bool on) { m_state.setShowKeystrokes(on); });
    connect(checkedAction(menu, L10n::RecordingToolbar::showCursor(), m_state.showCursor()),
            &QAction::toggled, this, [this](bool on) { m_state.setShowCursor(on); });
}

// Return is the record button's default action.
void QuorRecordPanelView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (!m_state.isPreparingToRecord() && m_onRecord)
            m_onRecord();
        // The key counts as handled even when nothing was started, so a Return pressed during
        // preparation does not travel on to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}
