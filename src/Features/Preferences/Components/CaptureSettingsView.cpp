/*
 * Builds the capture settings pane: a strip of segment buttons over one form that holds the rows
 * of the chosen sub-pane. A click goes through selectPane to buildSubPane, which deletes the old
 * form and lets one builder fill a new one. The builders tie their controls to the settings store
 * in m_deps, and its valueChanged signal carries changes back to fields, previews and notes. Those
 * connections use a widget of the form as context, so they end when the form is deleted. The
 * notification status arrives later from a coroutine, which reaches the form only through guarded
 * pointers.
 */
#include "CaptureSettingsView.h"

#include "AfterCaptureMatrixView.h"
#include "PreferencesOCRModelListView.h"
#include "PreferencesScreenshotDefaultPresetPicker.h"
#include "SettingRow.h"
#include "SettingsForm.h"
#include "ToggleSettingBinding.h"
#include "ValuePickerSettingBinding.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Preferences/PreferencesManager.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/Recording/RecordingEncodingSettings.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionModel.h"
#include "Services/Clipboard/ImageFormatOption.h"
#include "Services/Media/Cutout/ForegroundCutoutSettings.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Services/Networking/URLSession.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Security/OCRKeychainStore.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/CaptureKind.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Preferences.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Orange marks warnings and colours both symbol and text; blue marks plain information and colours
// the symbol alone.
const QColor noteOrange(255, 149, 0);
const QColor noteBlue(0, 122, 255);

// A symbol beside a wrapped message, and a button when there is something to do about it: the
// notes and permission hints under a row.
QWidget* noteRow(const QString& symbol, const QColor& iconColor, std::optional<QColor> textColor,
                 const QString& message, const QString& buttonTitle = {},
                 const std::function<void()>& action = {}) {
    // The row starts without a parent, so the caller owns it until addUnder puts it into a
    // section.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(
        SymbolImage::image(symbol, SymbolImage::sideForFontSize(12), iconColor, row->devicePixelRatioF())));
    icon->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(message);
    text->setFont(Typography::systemFont(11));
    text->setWordWrap(true);
    QPalette p = text->palette();
    // Without a text colour of its own the message takes the secondary colour, worked out from the
    // label's own palette.
    p.setColor(QPalette::WindowText, textColor.value_or(PlatformColors::secondary(p)));
    text->setPalette(p);
    layout->addWidget(text, 1);
    if (!buttonTitle.isEmpty()) {
        // Qt reads an ampersand in a button's text as a shortcut mark, hence mnemonicSafe. The
        // accessible name keeps the title unaltered, because control() compares against exactly
        // that.
        auto* button = new QPushButton(L10n::mnemonicSafe(buttonTitle));
        button->setAccessibleName(buttonTitle);
        // The lambda holds its own copy of the action, since the parameter is gone by the time of
        // a click. Calling an empty std::function would throw, so a button without an action does
        // nothing.
        QObject::connect(button, &QPushButton::clicked, row, [action] {
            if (action)
                action();
        });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

// Under the previous row, without a separator of its own.
void addUnder(QWidget* section, QWidget* note) {
    // The cast is unchecked: a section passed here must have a QVBoxLayout. Adding the note also
    // makes the section its parent, so it is deleted along with the form.
    static_cast<QVBoxLayout*>(section->layout())->addWidget(note);
}

} // namespace

// The pointers are borrowed from objects that live as long as the application. `now` keeps its
// default, and the two model list dialogs stay empty, which makes buildOCR use the standard ones.
CaptureSettingsView::Dependencies CaptureSettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.afterCapture = &PreferencesManager::shared();
    d.presets = &AnnotateCanvasPresetStore::shared();
    d.customModels = &CustomOCRModelStore::shared();
    // Static, so the pointer stays valid after this function returns and every call hands out the
    // same object.
    static OCRKeychainStore keychain;
    d.keychain = &keychain;
    d.session = &URLSession::shared();
    d.audio = &AudioCapture::shared();
    d.notificationAuthorization = [] { return SystemNotificationService::shared().authorizationStatus(); };
    d.chooseColor = [](const QColor& current, QWidget* parent, const std::function<void(QColor)>& picked) {
        // open() returns at once and the dialog deletes itself when closed. The choice comes later
        // by signal, so `picked` is captured by copy; colorSelected is not emitted on Cancel.
        auto* dialog = new QColorDialog(current, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [picked](const QColor& color) {
            if (color.isValid())
                picked(color);
        });
        dialog->open();
    };
    return d;
}

// A plain small button at the trailing edge ("Reset to Default").
QPushButton* CaptureSettingsView::addTrailingButton(QWidget* section, const QString& title) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free width and so pushes the button to the trailing edge.
    layout->addStretch(1);
    auto* button = new QPushButton(L10n::mnemonicSafe(title));
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setFont(Typography::systemFont(11));
    button->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(button);
    SettingsForm::addRow(section, row);
    // The row owns the button; the pointer is handed back only so that the caller can connect to
    // it.
    return button;
}

// The switch has no default, so a compiler can warn when a new sub-pane lacks a title. The empty
// text after it is reached only by a value outside the enum.
QString CaptureSettingsView::title(SubPane pane) {
    switch (pane) {
    case SubPane::general:
        return L10n::Preferences::generalTab();
    case SubPane::screenshot:
        return L10n::CaptureKind::screenshot();
    case SubPane::recording:
        return L10n::CaptureKind::recording();
    case SubPane::ocr:
        return L10n::PreferencesCapture::ocrTab();
    }
    return {};
}

// Reads the stored format on each call, so a preview drawn after a format change names the new
// extension.
QString CaptureSettingsView::screenshotFileExtension(const UserDefaults& defaults) {
    return fileExtension(storedImageFormatOption(defaults));
}

QString CaptureSettingsView::recordingFileExtension(const UserDefaults& defaults) {
    // An unknown format records as MP4, so that is what the preview names.
    return VideoFormats::fileExtension(
        VideoFormats::fromRawValue(RecordingSettings::format.read(defaults)).value_or(VideoFormat::mp4));
}

// Joins the resolved base name and the extension with a dot: a base of "Shot" with the extension
// "png" gives "Shot.png". The date is a parameter so that both previews can be drawn for the same
// moment.
QString CaptureSettingsView::filenamePreview(CaptureOutputKind kind, const UserDefaults& defaults,
                                             const QDateTime& date) {
    CaptureContext sample;
    // No capture is under way here, so a sample application name stands in for the real one.
    sample.appName = QStringLiteral("Safari");
    const QString base = CaptureOutputNaming::resolveBaseName(std::nullopt, kind, date, sample, defaults);
    return base + u'.' +
           (kind == CaptureOutputKind::screenshot ? screenshotFileExtension(defaults)
                                                  : recordingFileExtension(defaults));
}

// The view keeps the dependency pointers without owning them, so the objects must outlive it.
// `defaults` and `afterCapture` must not be null, because the General sub-pane built below
// dereferences both; `presets` is needed as soon as Screenshot is chosen.
CaptureSettingsView::CaptureSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 16, 20, 8);
    barLayout->setSpacing(0);
    barLayout->addStretch(1);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    auto* segments = new QWidget;
    segments->setMaximumWidth(560);
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    for (SubPane pane : {SubPane::general, SubPane::screenshot, SubPane::recording, SubPane::ocr}) {
        auto* button = new QToolButton;
        button->setText(L10n::mnemonicSafe(title(pane)));
        button->setAccessibleName(title(pane));
        button->setCheckable(true);
        button->setChecked(pane == m_selected);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The enum value serves as the button's id, so a click can be cast back to a SubPane and
        // segment() can look the button up. The values start at 0, clear of -1, which would make
        // Qt pick an id itself.
        m_segments->addButton(button, int(pane));
        segmentLayout->addWidget(button);
    }
    // The stretches share the width 1:4:1, up to the strip's maximum of 560. A bar 640 wide has
    // 600 between its margins, so the strip gets about 400; at 1040 its share would be 667 and it
    // stops at 560.
    barLayout->addWidget(segments, 4);
    barLayout->addStretch(1);
    outer->addWidget(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_body, 1);
    // idClicked also fires for the segment already chosen; selectPane returns early in that case.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { selectPane(SubPane(id)); });
    // Needs m_body, so it comes after the layouts are made.
    buildSubPane();
    // The answer may arrive after the constructor has returned. Until then the status keeps its
    // initial value, authorized, and no hint shows.
    refreshNotificationAuthorization();
    // A permission changed in the desktop's settings shows when the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshNotificationAuthorization();
    });
}

// Gives null for an id the group does not know. The constructor registers all four sub-panes, and
// selectPane relies on that when it dereferences the result.
QAbstractButton* CaptureSettingsView::segment(SubPane pane) const {
    return m_segments->button(int(pane));
}

void CaptureSettingsView::selectPane(SubPane pane) {
    // After a click the button is already checked. A call from code has to check it here, and the
    // exclusive group then unchecks the previous one; the blocker keeps the group from emitting
    // signals meanwhile.
    if (QAbstractButton* button = segment(pane); !button->isChecked()) {
        const QSignalBlocker blocker(m_segments);
        button->setChecked(true);
    }
    // Choosing the current sub-pane again keeps the form, with its controls and their state,
    // instead of building it anew.
    if (pane == m_selected)
        return;
    m_selected = pane;
    buildSubPane();
}

// Searches the whole view, segment strip and form alike, for an exact text. When several labels
// carry the same text, the first one found wins.
QLabel* CaptureSettingsView::label(const QString& text) const {
    for (QLabel* candidate : findChildren<QLabel*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

void CaptureSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the application itself asks for the microphones again.
    if (!event->spontaneous())
        refreshMicrophoneDevices();
}

// Builders add their sections through here and not on m_form directly, so that sectionTitles()
// stays in step with what the form holds.
QWidget* CaptureSettingsView::addSection(const QString& title) {
    m_sectionTitles << title;
    return m_form->addSection(title);
}

void CaptureSettingsView::buildSubPane() {
    // The sections of the other sub-panes go entirely, not only from view.
    if (m_form) {
        // Deleted at once, not later: the guarded pointers into the old form are then null before
        // a builder runs, and label() and control() cannot find its widgets. The segment buttons
        // lie outside the form, so a click does not delete its own sender.
        m_body->removeWidget(m_form);
        delete m_form;
    }
    // Cleared before the builders run, as each addSection appends to it.
    m_sectionTitles.clear();
    // Must be set before the switch, because addSection works on m_form. The form gets its parent
    // only when it joins the layout at the end.
    m_form = new SettingsForm;
    switch (m_selected) {
    case SubPane::general:
        buildGeneral();
        break;
    case SubPane::screenshot:
        buildScreenshot();
        break;
    case SubPane::recording:
        buildRecording();
        break;
    case SubPane::ocr:
        buildOCR();
        break;
    }
    m_body->addWidget(m_form);
}

void CaptureSettingsView::toggleRow(QWidget* section, const Setting<bool>& setting, const QString& icon,
                                    const QString& title, const QString& description) {
    // The binding this creates is not passed on. Rows whose binding is needed, such as the
    // dependent switches, call addToggleRow themselves.
    SettingsForm::addToggleRow(section, *m_deps.defaults, setting, icon, title, description);
}

void CaptureSettingsView::buildGeneral() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* windows = addSection(appWindowsSection());
    toggleRow(windows, CaptureSettings::includeOwnApp, QStringLiteral("photo.on.rectangle"),
              includeInScreenshotsTitle(), includeInScreenshotsDescription());
    toggleRow(windows, RecordingSettings::includeOwnApp, QStringLiteral("video"), includeInRecordingsTitle(),
              includeInRecordingsDescription());

    QWidget* desktop = addSection(desktopSection());
    toggleRow(desktop, CaptureSettings::hideDesktopIcons, QStringLiteral("eye.slash"),
              hideDesktopIconsTitle(), hideDesktopIconsDescription());
    toggleRow(desktop, CaptureSettings::hideDesktopWidgets, QStringLiteral("widget.small"),
              hideDesktopWidgetsTitle(), hideDesktopWidgetsDescription());

    // A switch that only makes sense under another goes off with it and is greyed while it is off.
    const auto dependent = [&defaults](ToggleSettingBinding* parent, const Setting<bool>& childSetting,
                                       ToggleSettingBinding* child) {
        // Switching the parent off stores false for the child; switching it on again only enables
        // the child. With both on, turning the parent off and on leaves the child off. The child
        // setting is captured by copy because the lambda outlives this call.
        const auto follow = [&defaults, childSetting, child](const QVariant& value) {
            const bool on = value.toBool();
            if (!on)
                childSetting.write(defaults, false);
            child->control()->setEnabled(on);
        };
        // Sets only the enabled state, so opening the pane writes nothing to the store.
        child->control()->setEnabled(parent->value());
        // Both signals lead to the same code, so the child follows whether the parent changes by a
        // click in this pane or through the store.
        QObject::connect(parent, &SettingBinding::edited, child, follow);
        QObject::connect(parent, &SettingBinding::changedElsewhere, child, follow);
    };
    QWidget* overlay = addSection(overlaySection());
    toggleRow(overlay, CaptureSettings::showSelectionAreaOverlay, QStringLiteral("macwindow"),
              showSelectionAreaOverlayTitle(), showSelectionAreaOverlayDescription());
    auto* window = SettingsForm::addToggleRow(
        overlay, defaults, CaptureSettings::autoDetectWindowUnderCursor, QStringLiteral("viewfinder"),
        autoDetectWindowUnderCursorTitle(), autoDetectWindowUnderCursorDescription());
    auto* element = SettingsForm::addToggleRow(
        overlay, defaults, CaptureSettings::autoDetectElementUnderCursor, QStringLiteral("viewfinder.circle"),
        autoDetectElementUnderCursorTitle(), autoDetectElementUnderCursorDescription());
    dependent(window, CaptureSettings::autoDetectElementUnderCursor, element);

    QWidget* magnifier = addSection(magnifierZoomSection());
    auto* showMagnifier = SettingsForm::addToggleRow(
        magnifier, defaults, CaptureSettings::showMagnifierByDefault, QStringLiteral("magnifyingglass"),
        showMagnifierByDefaultTitle(), showMagnifierByDefaultDescription());
    toggleRow(magnifier, CaptureSettings::reverseMagnifierZoomDirection, QStringLiteral("arrow.up.and.down"),
              reverseMagnifierZoomDirectionTitle(), reverseMagnifierZoomDirectionDescription());
    auto* colorPanel = SettingsForm::addToggleRow(
        magnifier, defaults, CaptureSettings::showMagnifierColorPanel, QStringLiteral("eyedropper"),
        showMagnifierColorPanelTitle(), showMagnifierColorPanelDescription());
    dependent(showMagnifier, CaptureSettings::showMagnifierColorPanel, colorPanel);

    buildOutputNaming();
    buildAfterCapture();
}

void CaptureSettingsView::buildOutputNaming() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* section = addSection(outputNamingSection());
    const auto field = [&](CaptureOutputKind kind, const QString& icon, const QString& title,
                           const QString& description) {
        // The lambdas below keep this reference, so the setting it names must live at least as
        // long as the field.
        const Setting<QString>& setting = CaptureOutputKinds::templateSetting(kind);
        auto* edit = new QLineEdit;
        edit->setFixedWidth(260);
        // A text longer than the field shows from its start, as it is read; setText leaves the
        // cursor, and so the view, at its end.
        const auto show = [edit](const QString& text) {
            edit->setText(text);
            edit->setCursorPosition(0);
        };
        // setText does not emit textEdited, so showing a stored value does not write it back.
        show(setting.read(defaults));
        // Stored at every keystroke; a value stored elsewhere (the reset, an import) shows at once.
        connect(edit, &QLineEdit::textEdited, this,
                [&defaults, &setting](const QString& text) { setting.write(defaults, text); });
        // The field is the context object: the store outlives the form, and without this the
        // lambda would run on a deleted field after a change of sub-pane.
        connect(&defaults, &UserDefaults::valueChanged, edit,
                [&defaults, &setting, edit, show](const QString& changed) {
                    if (!setting.isKey(changed))
                        return;
                    // The user's own keystrokes come back through this signal too. The text then
                    // equals the stored one and is left alone; setting it again would throw the
                    // cursor to the start in the middle of typing.
                    const QString stored = setting.read(defaults);
                    if (edit->text() != stored)
                        show(stored);
                });
        SettingsForm::addRow(section, new SettingRow(icon, title, description, std::nullopt, edit));
    };
    field(CaptureOutputKind::screenshot, QStringLiteral("textformat"), screenshotTemplateTitle(),
          screenshotTemplateDescription());
    field(CaptureOutputKind::recording, QStringLiteral("textformat.abc"), recordingTemplateTitle(),
          recordingTemplateDescription());
    addUnder(section, noteRow(QStringLiteral("info.circle"), PlatformColors::secondary(), std::nullopt,
                              availableTokens()));

    auto* previews = new QWidget;
    auto* previewLayout = new QVBoxLayout(previews);
    previewLayout->setContentsMargins(0, 2, 0, 0);
    previewLayout->setSpacing(2);
    auto* screenshotLine = new QLabel;
    auto* recordingLine = new QLabel;
    for (QLabel* line : {screenshotLine, recordingLine}) {
        line->setFont(Typography::systemFont(11));
        line->setForegroundRole(QPalette::PlaceholderText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        previewLayout->addWidget(line);
    }
    addUnder(section, previews);
    const auto redraw = [this, screenshotLine, recordingLine] {
        // Read once, so both previews show the same moment.
        const QDateTime now = m_deps.now();
        screenshotLine->setText(
            screenshotPreview(filenamePreview(CaptureOutputKind::screenshot, *m_deps.defaults, now)));
        recordingLine->setText(
            recordingPreview(filenamePreview(CaptureOutputKind::recording, *m_deps.defaults, now)));
    };
    redraw();
    // The keys the previews depend on: the templates shape the base names and the formats the
    // extensions. A further setting that affects the names belongs in this list, or the previews
    // go stale when it changes.
    const QStringList watched{CaptureOutputKinds::templatePreferenceKey(CaptureOutputKind::screenshot),
                              CaptureOutputKinds::templatePreferenceKey(CaptureOutputKind::recording),
                              imageFormatSetting.name(), RecordingSettings::format.name()};
    // Tied to the widget that holds both labels. Time alone does not trigger a redraw, so the
    // previews keep the moment of the last one.
    connect(&defaults, &UserDefaults::valueChanged, previews, [watched, redraw](const QString& key) {
        if (watched.contains(key))
            redraw();
    });
    connect(addTrailingButton(section, resetNamingDefaults()), &QPushButton::clicked, this,
            &CaptureSettingsView::resetOutputNamingDefaults);
}

// Writes only the two templates and leaves the formats alone. It touches no widget itself: the
// fields and previews follow through valueChanged.
void CaptureSettingsView::resetOutputNamingDefaults() {
    for (CaptureOutputKind kind : {CaptureOutputKind::screenshot, CaptureOutputKind::recording})
        CaptureOutputKinds::templateSetting(kind).write(*m_deps.defaults,
                                                        CaptureOutputKinds::defaultTemplate(kind));
}

void CaptureSettingsView::buildAfterCapture() {
    using namespace L10n::PreferencesCapture;
    QWidget* section = addSection(afterCaptureSection());
    // The matrix works on the preferences manager, whereas the switch below it writes to the
    // defaults.
    SettingsForm::addRow(section, new AfterCaptureMatrixView(*m_deps.afterCapture));
    auto* caption = new QLabel(removeBackground());
    caption->setFont(Typography::systemFont(10));
    caption->setForegroundRole(QPalette::PlaceholderText);
    // Added without a separator, so the caption stands as a small heading over the switch that
    // follows.
    addUnder(section, caption);
    toggleRow(section, ForegroundCutoutSettings::autoCropEnabled, QStringLiteral("person.crop.rectangle"),
              autoCropSubjectTitle(), autoCropSubjectDescription());
}

void CaptureSettingsView::buildScreenshot() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    QWidget* format = addSection(screenshotFormatSection());
    toggleRow(format, CaptureSettings::showCursor, QStringLiteral("cursorarrow"), showCursorTitle(),
              showCursorDescription());
    toggleRow(format, CaptureSettings::includeWindowShadow, QStringLiteral("shadow"),
              includeWindowShadowTitle(), includeWindowShadowDescription());
    toggleRow(format, CaptureSettings::freezeArea, QStringLiteral("snowflake"), freezeAreaTitle(),
              freezeAreaDescription());
    // X11 needs no per-process trust for the raw input events, so the permission hint never shows.
    toggleRow(format, CaptureSettings::livePassthrough, QStringLiteral("cursorarrow.rays"),
              livePassthroughTitle(), livePassthroughDescription());

    auto* picker = new QComboBox;
    // The second text of each pair is the stored value; showNotes below compares against the same
    // lowercase texts.
    const ValuePickerSettingBinding::Entries formats{{QStringLiteral("PNG"), QStringLiteral("png")},
                                                     {QStringLiteral("JPEG"), QStringLiteral("jpeg")},
                                                     {QStringLiteral("WebP"), QStringLiteral("webp")}};
    new ValuePickerSettingBinding(defaults, imageFormatSetting, formats, {}, picker);
    SettingsForm::addRow(format, new SettingRow(QStringLiteral("photo"), imageFormatTitle(),
                                                imageFormatDescription(), std::nullopt, picker));
    QWidget* webp =
        noteRow(QStringLiteral("exclamationmark.triangle.fill"), noteOrange, noteOrange, webpWarning());
    QWidget* jpeg = noteRow(QStringLiteral("info.circle.fill"), noteBlue, std::nullopt, jpegCutoutNote());
    // Both notes join the section before showNotes runs: setVisible(true) on a widget without a
    // parent would open it as a window of its own.
    addUnder(format, webp);
    addUnder(format, jpeg);
    const auto showNotes = [&defaults, webp, jpeg] {
        // Exact texts: any other stored value shows neither note.
        const QString stored = imageFormatSetting.read(defaults);
        webp->setVisible(stored == u"webp");
        jpeg->setVisible(stored == u"jpeg");
    };
    showNotes();
    // Both notes belong to the same form, so one of them is enough as context to end the
    // connection.
    connect(&defaults, &UserDefaults::valueChanged, webp, [showNotes](const QString& key) {
        if (imageFormatSetting.isKey(key))
            showNotes();
    });

    QWidget* preset = addSection(screenshotPresetSection());
    SettingsForm::addRow(preset, new PreferencesScreenshotDefaultPresetPicker(defaults, *m_deps.presets));

    QWidget* scrolling = addSection(scrollingCaptureSection());
    toggleRow(scrolling, ScrollingCaptureConfiguration::showHints, QStringLiteral("lightbulb"),
              showSessionHintsTitle(), showSessionHintsDescription());
    addUnder(scrolling,
             noteRow(QStringLiteral("info.circle.fill"), noteBlue, std::nullopt, scrollingCaptureInfo()));
}

void CaptureSettingsView::buildOCR() {
    using namespace L10n::PreferencesCapture;
    UserDefaults& defaults = *m_deps.defaults;
    // The model list needs all three objects; if one is null the section is left out and the rest
    // of the sub-pane is still built.
    if (m_deps.customModels && m_deps.keychain && m_deps.session) {
        // Starts from the standard dialogs and replaces only those that the dependencies supply.
        PreferencesOCRModelListView::Dialogs dialogs = PreferencesOCRModelListView::standardDialogs();
        if (m_deps.confirmModelRemoval)
            dialogs.confirmRemoval = m_deps.confirmModelRemoval;
        if (m_deps.showTestResult)
            dialogs.showTestResult = m_deps.showTestResult;
        QWidget* models = addSection(ocrModelSection());
        SettingsForm::addRow(
            models, new PreferencesOCRModelListView(
                        std::make_unique<PreferencesOCRModelListViewModel>(defaults, *m_deps.customModels,
                                                                           *m_deps.keychain, *m_deps.session),
                        std::move(dialogs)));
    }
    QWidget* notifications = addSection(ocrNotificationsSection());
    auto* toggle = SettingsForm::addToggleRow(
        notifications, defaults, OCRSettings::successNotificationEnabled, QStringLiteral("bell.badge"),
        ocrSuccessNotificationTitle(), ocrSuccessNotificationDescription());
    // Set before the first update, which returns early without a section. The guarded pointer
    // turns null with the form, so a status that arrives while another sub-pane shows adds no row.
    m_notificationHintSection = notifications;
    updateNotificationHint();
    connect(toggle, &SettingBinding::edited, this, &CaptureSettingsView::updateNotificationHint);
    connect(toggle, &SettingBinding::changedElsewhere, this, &CaptureSettingsView::updateNotificationHint);

    QWidget* actions = addSection(ocrTextActionsSection());
    toggleRow(actions, OCRSettings::linkDetectionEnabled, QStringLiteral("link"), ocrLinkDetectionTitle(),
              ocrLinkDetectionDescription());
}

void CaptureSettingsView::updateNotificationHint() {
    // Each update starts by removing the old hint, so there is at most one. Deleting null does
    // nothing, and the guarded pointer is null afterwards.
    delete m_notificationHint;
    if (!m_notificationHintSection || !OCRSettings::successNotificationEnabled.read(*m_deps.defaults))
        return;
    using namespace L10n::PreferencesCapture;
    // freedesktop notifications know no permission: "authorized" and "unavailable" show nothing.
    switch (m_notificationAuthorization) {
    case SystemNotificationAuthorization::notDetermined:
        // The button asks for the status again, and the answer runs this function anew, which
        // replaces or removes the row.
        m_notificationHint =
            noteRow(QStringLiteral("bell.badge.circle.fill"), PlatformColors::accent(), std::nullopt,
                    ocrNotificationAllowHint(), ocrNotificationAllowAction(), [self = QPointer(this)] {
                        if (self)
                            self->refreshNotificationAuthorization();
                    });
        break;
    case SystemNotificationAuthorization::denied:
        m_notificationHint = noteRow(QStringLiteral("exclamationmark.triangle.fill"), noteOrange, noteOrange,
                                     ocrNotificationDeniedHint(), L10n::Common::openSettings(),
                                     [] { SystemNotificationService::shared().openSystemSettings(); });
        break;
    case SystemNotificationAuthorization::authorized:
    case SystemNotificationAuthorization::unavailable:
        // Returns rather than breaks, because m_notificationHint is null here and there is nothing
        // to add.
        return;
    }
    addUnder(m_notificationHintSection, m_notificationHint);
}

QCoro::Task<void> CaptureSettingsView::refreshNotificationAuthorization() {
    // Without a source the status stays as it is.
    if (!m_deps.notificationAuthorization)
        co_return;
    // The view can be destroyed while the coroutine is suspended, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<CaptureSettingsView> self(this);
    // Held in a local, so the task lives in the coroutine's frame for the whole wait.
    auto status = m_deps.notificationAuthorization();
    const SystemNotificationAuthorization answer = co_await status;
    // The pane may have closed while the bus answered.
    if (!self)
        co_return;
    // Stored whichever sub-pane is showing, so that OCR, when opened later, builds its hint from
    // the latest answer.
    m_notificationAuthorization = answer;
    updateNotificationHint();
}
