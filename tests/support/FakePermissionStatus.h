/*
 * Replies from fields the test sets and logs the folders checked and the pages opened; `pages`
 * decides both whether a page has a command and whether opening it succeeds.
 */
#pragma once

#include "Platform/Permissions/PermissionStatus.h"

#include <QHash>
#include <QList>

// Answers set by the test; records every page asked for.
class FakePermissionStatus : public PermissionStatus {
public:
    Microphone microphoneAnswer = Microphone::granted;
    bool accessibilityAnswer = true;
    SaveFolder saveFolderAnswer = SaveFolder::granted;
    QHash<Page, QStringList> pages;
    QList<Page> opened;
    QList<QString> foldersChecked;

    Microphone microphone() override { return microphoneAnswer; }
    bool accessibility() override { return accessibilityAnswer; }
    SaveFolder saveFolder(const QString& path) override {
        foldersChecked << path;
        return saveFolderAnswer;
    }
    std::optional<QStringList> settingsCommand(Page page) override {
        // A page mapped to an empty list still gives a value; only a missing key gives nullopt.
        return pages.contains(page) ? std::optional(pages.value(page)) : std::nullopt;
    }
    bool openSettings(Page page) override {
        // Logged before the lookup, so failed openings are listed too.
        opened << page;
        return pages.contains(page);
    }
};
