#pragma once

#include "App/LaunchServices.h"

#include <QStringList>
#include <deque>

// Answers the launch dialogs from a script and records what they showed.
class ScriptedLaunchDialogs : public LaunchDialogs {
public:
    std::deque<int> answers;
    QStringList messages, informatives;
    QCoro::Task<int> runCritical(QString message, QString informative, QStringList, bool) override {
        messages << message;
        informatives << informative;
        if (answers.empty())
            co_return -1;
        const int a = answers.front();
        answers.pop_front();
        co_return a;
    }
};
