#pragma once

#include "SettingBinding.h"

#include <QList>
#include <QPair>
#include <functional>

class QComboBox;

// A picker over a key whose options are texts or integers. The file accepts values the picker
// does not offer (an imported "24" frames per second); such a value shows as one extra entry,
// named by `titleFor`, instead of a blank picker, and is not rewritten until the user picks.
class ValuePickerSettingBinding : public SettingBinding {
    Q_OBJECT
public:
    using Entries = QList<QPair<QString, QVariant>>;
    ValuePickerSettingBinding(UserDefaults& defaults, const Setting<QString>& setting, Entries entries,
                              std::function<QString(const QVariant&)> titleFor, QComboBox* picker);
    ValuePickerSettingBinding(UserDefaults& defaults, const Setting<int>& setting, Entries entries,
                              std::function<QString(const QVariant&)> titleFor, QComboBox* picker);

    // Replaces the offered entries (a device list that arrived later) and shows the stored value.
    void setEntries(Entries entries);

protected:
    std::optional<QVariant> showStored() override;

private:
    ValuePickerSettingBinding(UserDefaults& defaults, const QString& key, const QVariant& defaultValue,
                              Entries entries, std::function<QString(const QVariant&)> titleFor,
                              QComboBox* picker);
    QVariant storedValue() const;
    void fill(const QVariant& shown);

    QComboBox* m_picker;
    QVariant m_default;
    Entries m_entries;
    std::function<QString(const QVariant&)> m_titleFor;
};
