#pragma once

#include <QStringList>
#include <QWidget>

// A fixed shortcut of the annotation editor, for reference: key caps when it has at most one key
// besides its modifiers, else the text on a quiet chip.
class ReadOnlyShortcutRow : public QWidget {
    Q_OBJECT
public:
    // `parts`: the key names in order, each whole (a language's "Retour arrière" is one key). Heard as
    // its action, described by its keys.
    ReadOnlyShortcutRow(const QString& icon, const QString& label, const QStringList& parts,
                        QWidget* parent = nullptr);

    static bool shouldUseKeycaps(const QStringList& parts);
    bool usesKeycaps() const { return m_usesKeycaps; }

private:
    bool m_usesKeycaps = false;
};
