#pragma once

#include <QStringList>
#include <QWidget>

// A fixed shortcut of the annotation editor, for reference: key caps when it has at most one key
// besides its modifiers, else the text on a quiet chip.
class ReadOnlyShortcutRow : public QWidget {
    Q_OBJECT
public:
    // `shortcut`: the key names separated by single spaces.
    ReadOnlyShortcutRow(const QString& icon, const QString& label, const QString& shortcut,
                        QWidget* parent = nullptr);

    static QStringList shortcutParts(const QString& shortcut);
    static bool shouldUseKeycaps(const QStringList& parts);
    bool usesKeycaps() const { return m_usesKeycaps; }

private:
    bool m_usesKeycaps = false;
};
