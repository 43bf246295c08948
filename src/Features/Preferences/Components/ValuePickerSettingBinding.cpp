/*
 * Keeps a combo box in step with one stored key whose value is a text or an integer. The public
 * constructors hand over to a private one, and the type of the default they pass decides how
 * storedValue() reads the key. fill() rebuilds the list around a value, and it serves the first
 * display, a new entry list and the user's pick alike.
 */
#include "ValuePickerSettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QComboBox>
#include <QSignalBlocker>

ValuePickerSettingBinding::ValuePickerSettingBinding(UserDefaults& defaults, const Setting<QString>& setting,
                                                     Entries entries,
                                                     std::function<QString(const QVariant&)> titleFor,
                                                     QComboBox* picker)
    : ValuePickerSettingBinding(defaults, setting.name(), setting.fallback(), std::move(entries),
                                std::move(titleFor), picker) {}

// The default is widened to qint64 so that m_default carries an integer type, which sends
// storedValue() down its integer branch.
ValuePickerSettingBinding::ValuePickerSettingBinding(UserDefaults& defaults, const Setting<int>& setting,
                                                     Entries entries,
                                                     std::function<QString(const QVariant&)> titleFor,
                                                     QComboBox* picker)
    : ValuePickerSettingBinding(defaults, setting.name(), qint64(setting.defaultValue), std::move(entries),
                                std::move(titleFor), picker) {}

ValuePickerSettingBinding::ValuePickerSettingBinding(UserDefaults& defaults, const QString& key,
                                                     const QVariant& defaultValue, Entries entries,
                                                     std::function<QString(const QVariant&)> titleFor,
                                                     QComboBox* picker)
    : SettingBinding(defaults, key, picker), m_picker(picker), m_default(defaultValue),
      m_entries(std::move(entries)), m_titleFor(std::move(titleFor)) {
    start();
    // Qt emits activated only for a choice made by the user, so the rebuilding in fill() never
    // leads to store().
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // Read before fill(), which clears the items and with them the data at this index.
        const QVariant value = m_picker->itemData(index);
        store(value);
        // The extra entry of a value that is no longer stored goes.
        const QSignalBlocker blocker(m_picker);
        fill(value);
    });
}

void ValuePickerSettingBinding::setEntries(Entries entries) {
    m_entries = std::move(entries);
    // Clearing and adding items moves the current index; the blocker keeps those passing states
    // from listeners of the picker.
    const QSignalBlocker blocker(m_picker);
    fill(storedValue());
}

QVariant ValuePickerSettingBinding::storedValue() const {
    const bool integers = m_default.typeId() == QMetaType::LongLong || m_default.typeId() == QMetaType::Int;
    if (integers) {
        if (const auto stored = m_defaults.optionalInteger(key()))
            return QVariant::fromValue(qint64(*stored));
        // A stored value of another kind is shown as it is, not as the default.
        if (m_defaults.hasStoredValue(key()))
            return m_defaults.storedObject(key());
        return QVariant::fromValue(qint64(m_default.toLongLong()));
    }
    if (const auto stored = m_defaults.optionalString(key()))
        return *stored;
    return m_defaults.hasStoredValue(key()) ? m_defaults.storedObject(key()) : m_default;
}

void ValuePickerSettingBinding::fill(const QVariant& shown) {
    m_picker->clear();
    int selected = -1;
    // With duplicate values the last match is selected, since the loop does not stop at the first.
    for (const auto& [title, value] : m_entries) {
        if (value == shown)
            selected = m_picker->count();
        m_picker->addItem(title, value);
    }
    // With entries 30 and 60 and a shown value of 24 nothing matches, so 24 is added at index 2
    // and selected. An invalid value adds nothing and leaves index -1, no selection.
    if (selected < 0 && shown.isValid()) {
        selected = m_picker->count();
        m_picker->addItem(m_titleFor ? m_titleFor(shown) : shown.toString(), shown);
    }
    m_picker->setCurrentIndex(selected);
}

std::optional<QVariant> ValuePickerSettingBinding::showStored() {
    const QVariant value = storedValue();
    // The count check matters for an empty picker: its currentData() is invalid and would equal an
    // invalid stored value, so the list would never be filled.
    if (m_picker->count() > 0 && m_picker->currentData() == value)
        return std::nullopt;
    fill(value);
    return value;
}
