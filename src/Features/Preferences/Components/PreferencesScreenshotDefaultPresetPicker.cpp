#include "PreferencesScreenshotDefaultPresetPicker.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Models/JsonCoding.h"

#include <QComboBox>
#include <QSignalBlocker>

PreferencesScreenshotDefaultPresetPicker::PreferencesScreenshotDefaultPresetPicker(
    UserDefaults& defaults, AnnotateCanvasPresetStore& store, QWidget* parent)
    : SettingRow(QStringLiteral("wand.and.sparkles"), L10n::PreferencesCapture::defaultPresetTitle(),
                 L10n::PreferencesCapture::defaultPresetDescription(), std::nullopt, new QComboBox, parent),
      m_store(store), m_picker(static_cast<QComboBox*>(control())) {
    m_picker->setFixedWidth(220);
    reloadPresets();
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { select(m_picker->itemData(index).toString()); });
    // Only the two preset keys: any other setting leaves the list as it is.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == AnnotateCanvasPresetStore::presetsKey ||
            key == AnnotateCanvasPresetStore::defaultPresetIdKey)
            reloadPresets();
    });
}

void PreferencesScreenshotDefaultPresetPicker::reloadPresets() {
    const QList<AnnotateCanvasPreset> presets = m_store.loadPresets();
    const std::optional<QUuid> chosen = m_store.loadDefaultPresetId(presets);
    m_presets = presets;
    m_selected = chosen ? JsonCoding::uuidText(*chosen) : QString();
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_picker->addItem(L10n::Common::none(), QString());
    for (const AnnotateCanvasPreset& preset : m_presets)
        m_picker->addItem(preset.name, JsonCoding::uuidText(preset.id));
    m_picker->setCurrentIndex(std::max(0, m_picker->findData(m_selected)));
}

void PreferencesScreenshotDefaultPresetPicker::select(const QString& rawValue) {
    m_selected = rawValue;
    if (rawValue.isEmpty()) {
        m_store.saveDefaultPresetId(std::nullopt);
        return;
    }
    if (const std::optional<QUuid> id = JsonCoding::parseUuid(rawValue)) {
        const bool known = std::any_of(m_presets.cbegin(), m_presets.cend(),
                                       [&](const AnnotateCanvasPreset& p) { return p.id == *id; });
        if (known) {
            m_store.saveDefaultPresetId(*id);
            return;
        }
    }
    // The list changed under the menu: the store's choice comes back.
    reloadPresets();
}
