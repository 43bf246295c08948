/*
 * Fills the pane with two pickers and seven switches, each tied to its setting by a binding
 * object, so the view itself neither reads nor writes the stored values. Switches carry their
 * setting's name as object name, and toggle() finds them again by it. applyDependencies() derives
 * the state of the two dependent rows from the switches; the constructor runs it once at the end,
 * and the bindings of the two controlling switches run it after each change.
 */
#include "AnnotateSettingsView.h"

#include "ComboSettingBinding.h"
#include "SettingRow.h"
#include "SettingsForm.h"
#include "ToggleSettingBinding.h"

#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"
#include "Features/Annotate/Models/AnnotationToolType.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/PreferencesAnnotate.h"
#include "Shared/Models/AnnotateSettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>

namespace {

using namespace AnnotateSettings;
constexpr int pickerWidth = 180;

// The crop bar's own snapping symbol, chosen the same way so both places show one icon.
QString snapToEdgesSymbol() {
    return SymbolImage::isKnown(u"magnet") ? QStringLiteral("magnet") : QStringLiteral("square.dashed");
}

QComboBox* makePicker(const QString& accessibleName) {
    auto* picker = new QComboBox;
    SettingsForm::fitPicker(picker, pickerWidth);
    picker->setAccessibleName(accessibleName);
    return picker;
}

} // namespace

AnnotateSettingsView::AnnotateSettingsView(UserDefaults& defaults, QWidget* parent) : QWidget(parent) {
    using namespace L10n::PreferencesAnnotate;
    SettingsForm* form = SettingsForm::fill(this);
    QWidget* section = form->addSection(behaviorSection());

    m_toolPicker = makePicker(defaultToolTitle());
    QList<QPair<QString, QString>> tools;
    // Each entry pairs the shown name with the raw value that identifies the tool in the settings,
    // so a translated name does not affect what is stored.
    for (AnnotationToolType tool : inlineAnnotateTools)
        tools.append({displayName(tool), toRaw(tool)});
    new ComboSettingBinding(defaults, defaultTool, tools, m_toolPicker);
    // Comes after the binding, which puts the entries into the picker; an icon set on a missing
    // entry would be dropped. Entry i is tool i because the list was built in the same order.
    for (int i = 0; i < int(inlineAnnotateTools.size()); ++i)
        m_toolPicker->setItemIcon(i, SymbolImage::themedIcon(icon(inlineAnnotateTools[size_t(i)])));
    m_defaultToolRow = new SettingRow(QStringLiteral("cursorarrow"), defaultToolTitle(),
                                      defaultToolDescription(), std::nullopt, m_toolPicker);
    // Installed once and owned by the row from here on. applyDependencies() only changes its
    // opacity and counts on finding it.
    m_defaultToolRow->setGraphicsEffect(new QGraphicsOpacityEffect(m_defaultToolRow));
    SettingsForm::addRow(section, m_defaultToolRow);

    const auto toggleRow = [&](const Setting<bool>& setting, const QString& icon, const QString& title,
                               const QString& description) {
        auto* binding = SettingsForm::addToggleRow(section, defaults, setting, icon, title, description);
        // This name is the key for toggle(). A switch added without it could not be found there.
        binding->control()->setObjectName(setting.name());
        return binding;
    };
    // The setting needs its namespace in the call: the new variable has the same name and already
    // hides it inside its own initialiser. The same goes for closeAfterDrag below.
    auto* rememberLastTool =
        toggleRow(AnnotateSettings::rememberLastTool, QStringLiteral("clock.arrow.circlepath"),
                  rememberLastToolTitle(), rememberLastToolDescription());
    toggleRow(quickPropertiesSyncEnabled, QStringLiteral("slider.horizontal.3"), quickPropertiesSyncTitle(),
              quickPropertiesSyncDescription());
    toggleRow(combineSaveAsEdit, QStringLiteral("rectangle.stack"), combineSaveAsEditTitle(),
              combineSaveAsEditDescription());
    toggleRow(cropSnapToEdgesEnabled, snapToEdgesSymbol(), L10n::AnnotateUI::cropSnapToEdges(),
              L10n::AnnotateUI::cropSnapToEdgesDescription());
    toggleRow(highlighterTextSnappingEnabled, QStringLiteral("highlighter"),
              L10n::AnnotateUI::highlighterTextSnapping(),
              L10n::AnnotateUI::highlighterTextSnappingDescription());

    m_clipboardPicker = makePicker(clipboardTitle());
    QList<QPair<QString, QString>> behaviors;
    for (AnnotateClipboardImageBehavior behavior : EnumCases<AnnotateClipboardImageBehavior>::all)
        behaviors.append({displayName(behavior), toRaw(behavior)});
    new ComboSettingBinding(defaults, clipboardImageOpenBehavior, behaviors, m_clipboardPicker);
    SettingsForm::addRow(section, new SettingRow(QStringLiteral("doc.on.clipboard"), clipboardTitle(),
                                                 clipboardDescription(), std::nullopt, m_clipboardPicker));

    auto* closeAfterDrag = toggleRow(AnnotateSettings::closeAfterDrag, QStringLiteral("arrow.up.forward.app"),
                                     closeAfterDragTitle(), closeAfterDragDescription());
    toggleRow(bringForwardAfterDrag, QStringLiteral("macwindow"), bringForwardAfterDragTitle(),
              bringForwardAfterDragDescription());
    // Relies on the switch being a direct child of its SettingRow. With another widget in between
    // the cast would give null, which applyDependencies() would then dereference.
    m_bringForwardRow = qobject_cast<SettingRow*>(toggle(bringForwardAfterDrag.name())->parentWidget());

    // Disabling a row keeps its stored value; the rows follow the switches wherever they change.
    for (ToggleSettingBinding* binding : {rememberLastTool, closeAfterDrag}) {
        connect(binding, &SettingBinding::edited, this, &AnnotateSettingsView::applyDependencies);
        connect(binding, &SettingBinding::changedElsewhere, this, &AnnotateSettingsView::applyDependencies);
    }
    // The signals report changes only, so the stored state has to be applied once here, after both
    // dependent rows and the opacity effect exist.
    applyDependencies();
}

// Searches the whole widget tree below the pane and returns null for a key that no switch carries,
// so callers must pass the name of one of the switch settings.
QAbstractButton* AnnotateSettingsView::toggle(const QString& key) const {
    return findChild<QAbstractButton*>(key);
}

// Reads the switches rather than the settings. With remembering on, the default tool row is
// disabled and drawn at 0.5; with it off, the row is enabled at 1.0. The bring-forward row is
// enabled only while closing after a drag is off, and gets no opacity of its own.
void AnnotateSettingsView::applyDependencies() {
    const bool remember = toggle(AnnotateSettings::rememberLastTool.name())->isChecked();
    m_defaultToolRow->setEnabled(!remember);
    // The cast is unchecked: the row must keep the QGraphicsOpacityEffect from the constructor, as
    // replacing or removing it would break this call.
    static_cast<QGraphicsOpacityEffect*>(m_defaultToolRow->graphicsEffect())
        ->setOpacity(remember ? 0.5 : 1.0);
    m_bringForwardRow->setEnabled(!toggle(AnnotateSettings::closeAfterDrag.name())->isChecked());
}
