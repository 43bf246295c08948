// The desktop's shortcut files: KDE's kglobalshortcutsrc gives only Spectacle's actions, each
// named, bound to keys this system has codes for and never to a modifier alone; the autostart
// entry gives back the launcher path written into it, whatever the path holds, so a path never
// reads as another program.
#include "FuzzCheck.h"

#include "Platform/Keyboard/KeyCodeTable.h"
#include "Platform/Keyboard/LinuxDesktopShortcutSettings.h"
#include "Platform/LoginItems/XdgAutostartLoginItem.h"

namespace {
// A key of the table that is not a modifier: what our shortcuts can be bound to.
bool isShortcutKey(std::uint32_t keyCode) {
    const KeyCodeEntry* entry = KeyCodeTable::entry(keyCode);
    return entry && !entry->isModifierKey;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto reading = LinuxDesktopShortcutSettings::parseKde(bytes)) {
        FUZZ_CHECK(reading->source == QLatin1String("kglobalshortcutsrc"));
        for (const DesktopShortcut& shortcut : reading->shortcuts) {
            FUZZ_CHECK(shortcut.actionId.startsWith(QLatin1String("kde:")) && shortcut.actionId.size() > 4);
            FUZZ_CHECK(!shortcut.displayName.isEmpty());
            for (const ShortcutConfig& binding : shortcut.bindings)
                FUZZ_CHECK(isShortcutKey(binding.keyCode));
        }
    }
    for (const QByteArray& line : bytes.split('\n'))
        if (const auto gtk = DesktopAccelerators::fromGtk(QString::fromUtf8(line)))
            FUZZ_CHECK(isShortcutKey(gtk->keyCode));

    XdgAutostartLoginItem::readEntry(bytes);
    // The bytes as a launcher path (a path holds no NUL).
    const QString path = QString::fromUtf8(bytes);
    if (!path.isEmpty() && !path.contains(QChar(0))) {
        const auto entry = XdgAutostartLoginItem::readEntry(XdgAutostartLoginItem::entryText(path));
        FUZZ_CHECK(!entry.hidden);
        FUZZ_CHECK(entry.program == path);
    }
    return 0;
}
