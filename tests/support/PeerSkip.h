#pragma once

#include <QLatin1String>
#include <QtGlobal>
#include <gtest/gtest.h>

// A test that needs a peer (a test server, the keyring, the accessibility bus, a locale, a
// reference tool) skips without it when run alone. scripts/test sets ZR_REQUIRE_PEERS=1: there a
// missing peer fails the test, so that a run cannot pass without testing.
inline bool peersRequired() {
    return qEnvironmentVariable("ZR_REQUIRE_PEERS") == QLatin1String("1");
}

#define ZR_SKIP_WITHOUT_PEER(message)                                                                        \
    do {                                                                                                     \
        if (peersRequired())                                                                                 \
            GTEST_FAIL() << "missing peer (ZR_REQUIRE_PEERS=1): " << message;                                \
        else                                                                                                 \
            GTEST_SKIP() << message;                                                                         \
    } while (false)
