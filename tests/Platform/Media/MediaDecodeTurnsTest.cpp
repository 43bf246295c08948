#include "Platform/Media/MediaDecodeTurns.h"
#include "Platform/Foundation/ProcessMemory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// What a turn's work freed goes back to the system when the turn ends (a frame strip's decoder,
// a sample pass's encoder), before the next turn allocates its own; work that was stopped (the end
// of the application) hands nothing back, since the end waits for it.
TEST(MediaDecodeTurns, WhatATurnFreedGoesBackWhenItEndsUnlessItWasStopped) {
    if (::dlsym(RTLD_DEFAULT, "__asan_init"))
        GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's";
    struct Case {
        const char* name;
        bool wanted;
        bool handedBack;
    } const cases[] = {{"wanted to its end", true, true}, {"stopped", false, false}};
    constexpr size_t block = 64 * 1024; // below the allocator's mapping bound: from its heap
    constexpr int blocks = 512;         // 32 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool wanted = true;
        auto turn = MediaDecodeTurns::take([&wanted] { return wanted; });
        ASSERT_TRUE(turn);
        std::vector<void*> taken;
        for (int i = 0; i < blocks; ++i) {
            taken.push_back(std::malloc(block));
            std::memset(taken.back(), 1, block);
        }
        // Held past the turn: the freed blocks lie below the heap's top, which a free alone never
        // gives back.
        void* fence = std::malloc(block);
        std::memset(fence, 1, block);
        for (void* p : taken)
            std::free(p);
        const long before = long(ProcessMemory::anonymousResidentBytes() / 1024);
        wanted = c.wanted;
        turn.reset();
        const long after = long(ProcessMemory::anonymousResidentBytes() / 1024);
        std::free(fence);
        const long givenBackKb = before - after;
        if (c.handedBack)
            EXPECT_GE(givenBackKb, 24 * 1024);
        else
            EXPECT_LT(givenBackKb, 8 * 1024);
        // The turn is free for the next.
        EXPECT_TRUE(MediaDecodeTurns::take([] { return true; }));
    }
}
