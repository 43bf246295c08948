/*
 * Ties a combo box to a text setting: the title is shown, the raw value travels as item data in
 * both directions.
 */
#include "ComboSettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QComboBox>

ComboSettingBinding::ComboSettingBinding(UserDefaults& defaults, const Setting<QString>& setting,
                                         const QList<QPair<QString, QString>>& entries, QComboBox* picker)
    : SettingBinding(defaults, setting.name(), picker), m_picker(picker), m_default(setting.fallback()) {
    for (const auto& [title, raw] : entries)
        m_picker->addItem(title, raw);
    start();
    // activated fires only for the user's choice, so setCurrentIndex in showStored does not write
    // back.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { store(m_picker->itemData(index).toString()); });
}

std::optional<QVariant> ComboSettingBinding::showStored() {
    const QString raw = m_defaults.optionalString(key()).value_or(m_default);
    // findData gives -1 for an unknown value, which clears the selection.
    const int index = m_picker->findData(raw);
    if (m_picker->currentIndex() == index)
        return std::nullopt;
    m_picker->setCurrentIndex(index);
    return raw;
}
