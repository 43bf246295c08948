/*
 * Replaces real dialogs with replies the test queues beforehand, and logs each question in one
 * shared list. Text, yes/no and file questions have separate queues, so replies need the right
 * order only within a kind, while the log keeps the order across kinds.
 */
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

    // Each answers at once, as the person would the moment it opens.
    void promptForText(QWidget*, const QString& title, const QString& message, const QString& defaultValue,
                       const QString&, EditorAnswer<std::optional<QString>> answer) override {
        // Logged before the answer is given: the callback runs inside this call and may ask a
        // further question, which must land after this one.
        asked << Asked{QStringLiteral("prompt"), title, message, defaultValue};
        answer(pop(typed, std::optional<QString>()));
    }
    void confirm(QWidget*, const QString& title, const QString& message, const QString&,
                 EditorAnswer<bool> answer) override {
        asked << Asked{QStringLiteral("confirm"), title, message, {}};
        answer(pop(confirmations, false));
    }
    void inform(QWidget*, const QString& title, const QString& message, EditorAnswer<> dismissed) override {
        asked << Asked{QStringLiteral("inform"), title, message, {}};
        dismissed();
    }
    void chooseImageFile(QWidget*, EditorAnswer<std::optional<QUrl>> answer) override {
        asked << Asked{QStringLiteral("open"), {}, {}, {}};
        answer(pop(chosenFiles, std::optional<QUrl>()));
    }

private:
    // The reply leaves the queue before its callback runs, so a nested question gets the next one.
    // An empty queue gives the fallback: no value, or false for a confirmation.
    template <typename T> static T pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};
