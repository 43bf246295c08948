#include "InterfaceLanguageFormats.h"

#include "Platform/Keyboard/KeyCodeTable.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/ShortcutRecorder.h"

void applyInterfaceLanguageFormats() {
    using namespace L10n::ShortcutRecorder;
    ShortcutConfig::setModifierCapNames({keyCapControl(), keyCapShift(), keyCapAlt(), keyCapSuper()});
    KeyCodeTable::setCapNames({keyCapEnter(), keyCapTab(), keyCapBackspace(), keyCapEscape(), keyCapHome(),
                               keyCapEnd(), keyCapPageUp(), keyCapPageDown(), keyCapDelete(), keyCapSpace(),
                               keyCapInsert(), keyCapPrint(), keyCapPause(), keyCapMenu(),
                               keyCapScrollLock()});
    using namespace L10n::Common;
    ByteCountFormatter::setInterfaceLanguage(L10n::locale(),
                                             {byteUnit(), bytesUnit(), kilobyteUnit(), megabyteUnit(),
                                              gigabyteUnit(), terabyteUnit(), petabyteUnit()});
}
