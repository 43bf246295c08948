#pragma once

#include <QWidget>

#include <optional>

class QLabel;

// The one row layout of the settings panes: a symbol in a 28-point column, the title (with an
// information hint when a tooltip is given) over an optional description, and the control at the
// trailing edge. It reads and stores nothing; the control does all editing.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconColumnWidth = 28;

    SettingRow(const QString& icon, const QString& title, const std::optional<QString>& description,
               std::optional<QString> tooltip, QWidget* control, QWidget* parent = nullptr);

    void setDescription(const std::optional<QString>& description);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; } // hidden while there is none
    QWidget* control() const { return m_control; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The symbol and the description take their colours from the palette in effect.
    void applyPalette();

    QString m_iconName;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_control;
};
