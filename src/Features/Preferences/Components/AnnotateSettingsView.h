#pragma once

#include <QWidget>

class QAbstractButton;
class QComboBox;
class SettingRow;
class UserDefaults;

// The Annotate pane: the editor's start tool and its behaviour, nine keys written the moment a
// control changes. Two rows follow others: the default tool only matters while the last tool is
// not remembered, and reactivating only while the editor stays open after a drop.
class AnnotateSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateSettingsView(UserDefaults& defaults, QWidget* parent = nullptr);

    SettingRow* defaultToolRow() const { return m_defaultToolRow; }
    SettingRow* bringForwardRow() const { return m_bringForwardRow; }
    QComboBox* toolPicker() const { return m_toolPicker; }
    QComboBox* clipboardPicker() const { return m_clipboardPicker; }
    QAbstractButton* toggle(const QString& key) const;

private:
    void applyDependencies();

    SettingRow* m_defaultToolRow = nullptr;
    SettingRow* m_bringForwardRow = nullptr;
    QComboBox* m_toolPicker = nullptr;
    QComboBox* m_clipboardPicker = nullptr;
};
