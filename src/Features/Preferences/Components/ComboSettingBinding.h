#pragma once

#include "SettingBinding.h"

#include <QList>
#include <QPair>

class QComboBox;

// A picker over a text key holding an enumeration's raw value. A stored value that matches no
// entry leaves the picker without a selection and is not rewritten.
class ComboSettingBinding : public SettingBinding {
    Q_OBJECT
public:
    // `entries`: (shown title, raw value) in order.
    ComboSettingBinding(UserDefaults& defaults, const Setting<QString>& setting,
                        const QList<QPair<QString, QString>>& entries, QComboBox* picker);

protected:
    std::optional<QVariant> showStored() override;

private:
    QComboBox* m_picker;
    QString m_default;
};
