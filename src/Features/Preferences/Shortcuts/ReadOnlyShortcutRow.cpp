#include "ReadOnlyShortcutRow.h"

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Shared/Components/KeyCapView.h"
#include "Shared/Components/ShortcutControlStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>

namespace S = ShortcutControlStyle;

ReadOnlyShortcutRow::ReadOnlyShortcutRow(const QString& icon, const QString& label, const QStringList& parts,
                                         QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(S::symbolPixmap(icon, 18, S::secondary(palette())));
    row->addWidget(symbol);
    auto* title = new QLabel(label, this);
    title->setMinimumWidth(100);
    row->addWidget(title);
    row->addStretch(1);
    m_usesKeycaps = shouldUseKeycaps(parts);
    // Described by its keys as they show: one combination, or the keys side by side.
    setAccessibleDescription(parts.join(m_usesKeycaps ? u'+' : u' '));
    if (m_usesKeycaps) {
        row->addWidget(new KeyCapGroupView(parts, KeyCapPainting::defaultFontSize, this));
        return;
    }
    auto* chip = new QLabel(parts.join(u' '), this);
    chip->setFont(S::font(13, QFont::Normal, true));
    chip->setContentsMargins(12, 6, 12, 6);
    const QColor text = S::secondary(palette());
    chip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(128,128,128,26); border-radius: 6px; }")
            .arg(text.name(QColor::HexArgb)));
    row->addWidget(chip);
}

bool ReadOnlyShortcutRow::shouldUseKeycaps(const QStringList& parts) {
    // The modifier names of both domains.
    static const QSet<QString> modifiers = [] {
        QSet<QString> names;
        for (ModifierDomain d : {ModifierDomain::application, ModifierDomain::systemWide})
            for (const QString& n : ShortcutConfig::modifierNames(ModifierBits::all, d))
                names.insert(n);
        return names;
    }();
    int keys = 0;
    for (const QString& part : parts)
        keys += !modifiers.contains(part);
    return keys < 2;
}
