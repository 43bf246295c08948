/*
 * Checks that the launcher's quick encoder agrees with the application's full argument parse. The
 * encoder may refuse whatever it likes, which leaves the work to the full parse, but what it
 * accepts must decode to exactly the same request. Fixed tables cover both sides, and random URLs
 * look for a disagreement between them. A last test compares the path cleaning of RuntimeDirectory
 * with Qt's.
 */
#include "App/Launch/QuickRequest.h"
#include "App/Launch/LaunchRequest.h"
#include "Platform/Foundation/RuntimeDirectory.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::optional<std::string> quick(const std::vector<std::string>& arguments) {
    // The views point into the caller's strings and hold no copies, so they are good only while
    // arguments lives.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return QuickRequest::encode(views);
}

// What the application's full parse makes of the same arguments.
LaunchRequest::ParsedArguments parsed(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    return LaunchRequest::parseArguments(list, QStringLiteral("/nonexistent"));
}

// The launcher's plain encoding must reach the instance as the request the full parse would send.
void expectSameRequest(const std::vector<std::string>& arguments) {
    // front() on an empty vector is undefined, so the launch without arguments gets its own label.
    const std::string label = arguments.empty() ? std::string("(none)") : arguments.front();
    const std::optional<std::string> body = quick(arguments);
    // A failing ASSERT leaves only this helper, so the caller goes on with its next case.
    ASSERT_TRUE(body) << label;
    const std::optional<LaunchRequest> decoded = LaunchRequest::decode(QByteArray::fromStdString(*body));
    ASSERT_TRUE(decoded) << *body;
    const auto full = parsed(arguments);
    // If the full parse ignored an argument, the encoder should have refused it; accepting it
    // would hide that something was dropped.
    EXPECT_TRUE(full.ignored.isEmpty()) << label;
    EXPECT_EQ(*decoded, full.request) << *body;
}

TEST(QuickRequest, CommonLaunchesTravelAsTheFullParseWouldSendThem) {
    const std::vector<std::vector<std::string>> table = {
        {},
        {"zurivedizoduvu://capture/fullscreen"},
        {"ZuriVedizoduvu://Capture/Area?mode=window&x=1"},
        {"zurivedizoduvu://record-screen", "--dock-action=capture-area", "--dock-action=settings"},
        {"zurivedizoduvu://open-history?item=a%20b#top"},
        {"zurivedizoduvu:capture-area"},
        {"zurivedizoduvu:///capture"},
        {"zurivedizoduvu://a-b.c2/x@y:z!$&'()*+,;=~_-."},
        {"--dock-action=image-to-text", "--dock-action=record-screen", "--dock-action=scrolling-capture"},
    };
    for (const auto& arguments : table)
        expectSameRequest(arguments);
    EXPECT_EQ(quick({}), R"({"dockActions":[],"files":[],"urls":[],"v":1})") << "a plain reopen";
}

TEST(QuickRequest, EverythingElseIsLeftToTheFullParse) {
    // No result here is not an error but a request for the full parse. The list mixes files,
    // foreign schemes, unknown options, doubtful hosts, broken percent escapes, raw control and
    // non-ASCII bytes, and a URL beyond 70 KB.
    const std::vector<std::string> rejected = {
        "/tmp/shot.png",
        "shot.png",
        "",
        "https://example.com/a.png",
        "--verbose",
        "--dock-action=nope",
        "--dock-action=",
        "zurivedizoduvu://cap ture",
        "zurivedizoduvu://[::1]/x",
        "zurivedizoduvu://capture]/area",
        "zurivedizoduvu://host:80/x",
        "zurivedizoduvu://user@host/x",
        "zurivedizoduvu://-host/x",
        "zurivedizoduvu://a..b/x",
        "zurivedizoduvu://x/%zz",
        "zurivedizoduvu://x/%4",
        "zurivedizoduvu://x/a#b#c",
        "zurivedizoduvu://x/\"quoted\"",
        "zurivedizoduvu://x/back\\slash",
        "zurivedizoduvu://x/\xc3\xa9",
        "zurivedizoduvu://x/\x01",
        "zurivedizoduvu://x/" + std::string(70 * 1024, 'a'),
    };
    for (const std::string& argument : rejected) {
        EXPECT_FALSE(quick({argument})) << argument;
        // One refused argument refuses the whole launch. Encoding just the good URL would silently
        // lose the other.
        EXPECT_FALSE(quick({"zurivedizoduvu://capture/area", argument})) << "with a good one: " << argument;
    }
}

// Random texts over the URL alphabet and beyond: whatever the plain encoder lets through must be
// read by the instance exactly as the full parse would send it.
TEST(QuickRequest, WhatItAcceptsAlwaysDecodesAsTheFullParse) {
    const std::string alphabet = "abcXYZ019-._~!$&'()*+,;=:@/?#%[] \"\\";
    // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        // Odd rounds start with two slashes and even ones without, followed by 0 to 23 random
        // characters, so forms with and without a host are both tried.
        std::string url = i % 2 ? "zurivedizoduvu://" : "zurivedizoduvu:";
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k)
            url += alphabet[random() % alphabet.size()];
        // A refusal needs no check, as the full parse then takes over.
        if (quick({url})) {
            ++accepted;
            expectSameRequest({url});
        }
    }
    // Without this an encoder that refused everything would pass.
    EXPECT_GT(accepted, 100) << "the sample should exercise the accepting side";
}

TEST(RuntimeDirectory, CleansAsQtDoes) {
    // Covers doubled and trailing slashes, single and double dots, and names that merely begin
    // with dots, such as ..c, which must be kept as ordinary names.
    const char* paths[] = {"/",       "//",      "/a",         "/a/", "/a//b",         "/a/./b",
                           "/a/../b", "/a/b/..", "/a/b/../..", "/./", "/a/.b/..c/...", "/run/user/1000/"};
    for (const char* path : paths)
        EXPECT_EQ(QString::fromStdString(RuntimeDirectory::cleanAbsolutePath(path)), QDir::cleanPath(path))
            << path;
    // Qt keeps a ".." above the root; the system reads it as the root itself.
    EXPECT_EQ(RuntimeDirectory::cleanAbsolutePath("/../a"), "/a");
    // The first .. cancels a, the second stops at the root, and the last cancels b, which leaves
    // the root.
    EXPECT_EQ(RuntimeDirectory::cleanAbsolutePath("/a/../../b/.."), "/");
}

} // namespace
