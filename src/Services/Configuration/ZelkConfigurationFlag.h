#pragma once

#include "Platform/Foundation/Setting.h"

// A boolean key of a table and the setting it mirrors; an export without settings writes the
// setting's default.
struct ZelkConfigurationFlag {
    const char* key;
    const Setting<bool>* setting;
};
