#pragma once

// A boolean key of a table and the defaults key it mirrors, with the fallback an export writes.
struct ZelkConfigurationFlag {
    const char* key;
    const char* defaultsKey;
    bool fallback;
};
