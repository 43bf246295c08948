/*
 * Checks how typed values are read from a parsed TOML document. Each read names a path and a
 * wanted type and has three outcomes: a value, nothing because the key is missing, or nothing plus
 * a recorded error because the type is wrong. The issues pile up in the reader in the order of the
 * calls, so a caller can read a whole section and look at them once at the end. Two small tests
 * cover the import result's error check and the text of a sync error.
 */
#include "Services/Configuration/ZelkConfigurationReader.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/ZelkConfigurationImportResult.h"
#include "Services/Configuration/ZelkConfigurationSyncError.h"
#include "TomlTestSupport.h"

#include <gtest/gtest.h>

using toml_test::u;

namespace {

// A parse failure marks the test as failed but does not end it; the empty document then stands in,
// so no missing value is dereferenced.
ZelkConfigurationReader readerFor(const char* text) {
    auto document = SimpleTOMLParser::parse(u(text));
    EXPECT_TRUE(document.has_value());
    return ZelkConfigurationReader(document.value_or(SimpleTOMLDocument{}));
}

// Collects the texts for a comparison in one go and checks on the way that each issue is an error,
// so it does not suit a reader that holds warnings.
QStringList messages(const ZelkConfigurationReader& reader) {
    QStringList texts;
    for (const auto& issue : reader.issues()) {
        EXPECT_EQ(issue.severity, ZelkConfigurationIssueSeverity::error);
        texts.append(issue.message);
    }
    return texts;
}

// Every line serves a boundary between types: 30.0 is a decimal with a whole value, 30.5 is not
// whole, 1e19 is whole but beyond the signed 64-bit limit of about 9.22e18, and "60" and "true"
// are strings that look like other types.
const char* const settings = R"(name = "top"
[recording]
quality = 30.0
half = 30.5
huge = 1e19
fps = 60
word = "60"
flag = "true"
on = true
list = ["a", "b"]
mixed = ["a", 1]
none = []
scale = 2
)";

TEST(ZelkConfigurationReader, YieldsAcceptedKindsSilently) {
    ZelkConfigurationReader reader = readerFor(settings);
    // A decimal without a fraction counts as an integer, so 30.0 reads as 30. The reverse holds
    // below, where scale = 2 reads as 2.0.
    EXPECT_EQ(reader.int_(u("recording"), u("quality")), 30);
    EXPECT_EQ(reader.int_(u("recording"), u("fps")), 60);
    EXPECT_EQ(reader.double_(u("recording"), u("scale")), 2.0);
    // The path may also be given as one list instead of separate arguments.
    EXPECT_EQ(reader.double_({u("recording"), u("half")}), 30.5);
    EXPECT_EQ(reader.bool_(u("recording"), u("on")), true);
    EXPECT_EQ(reader.string(u("name")), u("top"));
    EXPECT_EQ(reader.stringArray(u("recording"), u("list")), (QStringList{u("a"), u("b")}));
    // An empty array is a value, not a missing key; callers need the difference to tell "none"
    // from "not mentioned".
    EXPECT_EQ(reader.stringArray(u("recording"), u("none")), QStringList());
    EXPECT_TRUE(reader.issues().isEmpty());
}

// Absence is no mistake, so a file may name just a few settings. That holds for a missing key, for
// a missing table, and for a path that tries to go through a plain value.
TEST(ZelkConfigurationReader, MissingKeysYieldNothingAndRecordNothing) {
    ZelkConfigurationReader reader = readerFor(settings);
    EXPECT_EQ(reader.bool_(u("recording"), u("absent")), std::nullopt);
    EXPECT_EQ(reader.int_(u("nowhere"), u("fps")), std::nullopt);
    EXPECT_EQ(reader.string(u("name"), u("below")), std::nullopt) << "a string in the middle is no table";
    EXPECT_TRUE(reader.issues().isEmpty());
}

TEST(ZelkConfigurationReader, WrongKindsRecordErrorsNamedByPath) {
    ZelkConfigurationReader reader = readerFor(settings);
    // The reader does not round: 30.5 is refused rather than read as 30 or 31.
    EXPECT_EQ(reader.int_(u("recording"), u("half")), std::nullopt);
    EXPECT_EQ(reader.int_(u("recording"), u("huge")), std::nullopt);
    EXPECT_EQ(reader.int_(u("recording"), u("word")), std::nullopt);
    // The same key is read a second time as another type. The message names the wanted type, so
    // this gives a second issue, "must be a number", next to "must be an integer".
    EXPECT_EQ(reader.double_(u("recording"), u("word")), std::nullopt);
    EXPECT_EQ(reader.bool_(u("recording"), u("flag")), std::nullopt);
    EXPECT_EQ(reader.string(u("recording"), u("fps")), std::nullopt);
    // One element of the wrong type refuses the whole array; the valid "a" is not returned on its
    // own.
    EXPECT_EQ(reader.stringArray(u("recording"), u("mixed")), std::nullopt);
    EXPECT_EQ(reader.stringArray(u("name")), std::nullopt);
    EXPECT_EQ(messages(reader), (QStringList{
                                    u("recording.half must be an integer"),
                                    u("recording.huge must be an integer"),
                                    u("recording.word must be an integer"),
                                    u("recording.word must be a number"),
                                    u("recording.flag must be a boolean"),
                                    u("recording.fps must be a string"),
                                    u("recording.mixed must be an array of strings"),
                                    u("name must be an array of strings"),
                                }));
}

// The document is empty, so both issues come from the caller, as range checks outside the reader
// need. They keep their order, and each gets an identifier of its own.
TEST(ZelkConfigurationReader, CallersAddTheirOwnIssuesWithFreshIdentifiers) {
    ZelkConfigurationReader reader = readerFor("");
    reader.warning(u("careful"));
    reader.error(u("broken"));
    ASSERT_EQ(reader.issues().size(), 2);
    EXPECT_EQ(reader.issues()[0].severity, ZelkConfigurationIssueSeverity::warning);
    EXPECT_EQ(reader.issues()[0].message, u("careful"));
    EXPECT_EQ(reader.issues()[1].severity, ZelkConfigurationIssueSeverity::error);
    EXPECT_FALSE(reader.issues()[0].id.isNull());
    EXPECT_NE(reader.issues()[0].id, reader.issues()[1].id);
}

// Warnings alone do not make a result fail, however many there are; a single error among them
// does.
TEST(ZelkConfigurationImportResult, HasErrorsOnlyWithAnErrorIssue) {
    using Severity = ZelkConfigurationIssueSeverity;
    ZelkConfigurationImportResult result;
    EXPECT_FALSE(result.hasErrors());
    result.issues = {ZelkConfigurationIssue::make(Severity::warning, u("w1")),
                     ZelkConfigurationIssue::make(Severity::warning, u("w2"))};
    EXPECT_FALSE(result.hasErrors());
    result.issues.append(ZelkConfigurationIssue::make(Severity::error, u("e")));
    EXPECT_TRUE(result.hasErrors());
}

TEST(ZelkConfigurationSyncError, Describes) {
    EXPECT_EQ(localizedDescription(ZelkConfigurationSyncError::fileChangedSinceConfirmation),
              u("config.toml changed. Review it and try again."));
}

} // namespace
