/*
 * Checks the way from choosing images to opening the combine editor. The coordinator receives two
 * callbacks, one that shows a picker and one that opens the editor, so the first test replaces
 * both with lambdas and needs no window. The second test builds the real dialog from the same
 * options and inspects it without running it.
 */
#include "Features/Annotate/Services/CombineImagesCoordinator.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>

TEST(CombineImagesCoordinator, OpensOneCombineEditorOnlyForTwoOrMoreImages) {
    // Deliberately not in alphabetical order, so that sorting the selection would be noticed.
    const QList<QUrl> two{QUrl::fromLocalFile("/tmp/b.png"), QUrl::fromLocalFile("/tmp/a.jpg")};
    struct Case {
        std::optional<QList<QUrl>> chosen;
        int opened;
    };
    // No value stands for a picker that returned no selection, which differs from a list that is
    // too short; neither opens an editor.
    const Case cases[] = {{std::nullopt, 0}, {QList<QUrl>{two[0]}, 0}, {two, 1}};
    for (const Case& c : cases) {
        std::optional<CombineImagesCoordinator::PickerOptions> asked;
        QList<QList<QUrl>> opened;
        CombineImagesCoordinator coordinator(
            [&](const CombineImagesCoordinator::PickerOptions& options,
                CombineImagesCoordinator::Chosen chosen) {
                asked = options;
                // Answers within the call, so the outcome is complete as soon as presentPicker
                // returns.
                chosen(c.chosen);
            },
            [&](const QList<QUrl>& urls) { opened.append(urls); });
        coordinator.presentPicker();
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->title, QStringLiteral("Choose Images to Combine"));
        // Has to stop the test on a mismatch, because the first element is read next.
        ASSERT_EQ(opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(opened[0], two); // in the picker's order
        }
    }
}

TEST(CombineImagesCoordinator, DialogShowsTheTextsAndAcceptsTheImageTypes) {
    const auto options = CombineImagesCoordinator::pickerOptions();
    const auto dialog = CombineImagesCoordinator::makeDialog(options);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Images to Combine"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Combine"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    const auto* message = dialog->findChild<QLabel*>(QStringLiteral("combinePickerMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Select two or more images."));
    const QString filter = dialog->nameFilters().join(u' ');
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.gif", "*.tiff"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filter.contains(QLatin1String("heic"))) << "nothing here decodes HEIC";
    if (qEnvironmentVariableIsSet("ZR_SHOT_DIR")) {
        dialog->resize(720, 420);
        dialog->grab().save(qEnvironmentVariable("ZR_SHOT_DIR") + QStringLiteral("/combine-picker.png"));
    }
}
