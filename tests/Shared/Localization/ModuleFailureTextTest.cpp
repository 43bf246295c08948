#include "Shared/Localization/ModuleFailureText.h"
#include "Platform/Foundation/OnDemandModule.h"

#include <gtest/gtest.h>

// A module that cannot be loaded is named by the file that is missing, whether its error comes as
// it was given or inside another error's words; other errors are left to their own texts.
TEST(ModuleFailureText, NamesTheMissingPartOfTheInstallation) {
    OnDemandModule missing(QStringLiteral("Text recognition"),
                           QStringLiteral("/nonexistent/zurivedizoduvu-textrecognition.so"), "entry");
    const auto offered = missing.offer<int>();
    ASSERT_FALSE(offered);
    const QString expected = QStringLiteral("A part of this installation is missing or damaged: "
                                            "/nonexistent/zurivedizoduvu-textrecognition.so. Reinstall Zelk "
                                            "Rovozizoro to use this feature.");
    EXPECT_EQ(ModuleFailureText::describe(offered.error()), expected);
    EXPECT_EQ(
        ModuleFailureText::describe(QStringLiteral("OCR recognition failed: The text recognition engine "
                                                   "is not available (") +
                                    offered.error() + u')'),
        expected);
    EXPECT_EQ(ModuleFailureText::describe(QStringLiteral("Cannot open the camera")), std::nullopt);
    EXPECT_EQ(ModuleFailureText::describeOr(QStringLiteral("disk full"), QStringLiteral("other")),
              QStringLiteral("other"));
}
