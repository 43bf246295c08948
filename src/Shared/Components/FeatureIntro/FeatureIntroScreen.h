#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A campaign screen as it is shown: its action already resolved from the file's identifier.
struct FeatureIntroScreen {
    QString id;
    QString title;
    QString description;
    std::optional<QString> systemImage;
    std::optional<QString> customImageName;
    std::optional<QStringList> shortcutKeys;
    std::optional<QString> actionTitle;
    std::function<void()> action; // empty: none
    std::optional<QString> nextActionTitle;
};
