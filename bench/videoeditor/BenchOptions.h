#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The video editor benchmarks' command line (--rounds N, --json FILE) and their report
// {"ours": {...}}, as the recording benchmark writes it.
struct BenchOptions {
    int rounds;
    QString jsonPath;

    static BenchOptions parse(int argc, char** argv, int defaultRounds) {
        BenchOptions options{defaultRounds, {}};
        for (int i = 1; i < argc; ++i) {
            const QByteArray a = argv[i];
            if (a == "--rounds" && i + 1 < argc)
                options.rounds = std::max(1, std::atoi(argv[++i]));
            else if (a == "--json" && i + 1 < argc)
                options.jsonPath = QString::fromLocal8Bit(argv[++i]);
        }
        return options;
    }

    // False when the report could not be written (said on stderr); true without a path.
    bool writeOurs(const QJsonObject& ours) const {
        if (jsonPath.isEmpty())
            return true;
        QFile out(jsonPath);
        if (out.open(QIODevice::WriteOnly) &&
            out.write(QJsonDocument(QJsonObject{{QStringLiteral("ours"), ours}}).toJson()) >= 0)
            return true;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
        return false;
    }
};
