#pragma once

#include "App/LaunchServices.h"

#include <QStringList>
#include <deque>

// Answers the launch dialogs from a script and records what they showed.
class ScriptedLaunchDialogs : public LaunchDialogs {
public:
    std::deque<int> answers;
    QStringList messages, informatives;
    int runCritical(const QString& message, const QString& informative, const QStringList&, bool) override {
        messages << message;
        informatives << informative;
        if (answers.empty())
            return -1;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};
