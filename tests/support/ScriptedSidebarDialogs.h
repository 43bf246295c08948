#pragma once

#include "Shared/Components/EditorKit/SidebarDialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

// Answers the sidebar's questions from a script and records what was asked.
class ScriptedSidebarDialogs final : public SidebarDialogs {
public:
    struct Asked {
        QString kind; // "prompt", "confirm", "inform", "open"
        QString title;
        QString message;
        QString defaultValue;
    };
    std::deque<std::optional<QString>> typed;
    std::deque<bool> confirmations;
    std::deque<std::optional<QUrl>> chosenFiles;
    QList<Asked> asked;

    std::optional<QString> promptForText(QWidget*, const QString& title, const QString& message,
                                         const QString& defaultValue, const QString&) override {
        asked << Asked{QStringLiteral("prompt"), title, message, defaultValue};
        return pop(typed, std::optional<QString>());
    }
    bool confirm(QWidget*, const QString& title, const QString& message, const QString&) override {
        asked << Asked{QStringLiteral("confirm"), title, message, {}};
        return pop(confirmations, false);
    }
    void inform(QWidget*, const QString& title, const QString& message) override {
        asked << Asked{QStringLiteral("inform"), title, message, {}};
    }
    std::optional<QUrl> chooseImageFile(QWidget*) override {
        asked << Asked{QStringLiteral("open"), {}, {}, {}};
        return pop(chosenFiles, std::optional<QUrl>());
    }

private:
    template <typename T> static T pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};
