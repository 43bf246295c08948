#pragma once

#include "Shared/Localization/L10n.h"

#include <gtest/gtest.h>

// Tests that compare texts expect English whatever the locale of the machine: this fixes the
// process language before the first text is read. Use it once per test binary:
//   ZR_TESTS_IN_ENGLISH();
struct EnglishTextsEnvironment : ::testing::Environment {
    void SetUp() override { L10n::setProcessLanguage(QStringLiteral("en")); }
};

#define ZR_TESTS_IN_ENGLISH()                                                                                \
    [[maybe_unused]] static ::testing::Environment* const zrEnglishTexts =                                   \
        ::testing::AddGlobalTestEnvironment(new EnglishTextsEnvironment)
