// database_crash_writer <database> <mode>
// Writes numbered rows, one transaction per batch, and prints "committed <last id>" after each
// commit. Mode "hold": after three batches it opens a transaction, inserts rows, prints "pending"
// and waits inside it. Mode "stream": it keeps writing batches until it is killed.
#include "Platform/Database/DatabasePool.h"

#include <QCoreApplication>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    auto pool = DatabasePool::open(QString::fromLocal8Bit(argv[1]));
    if (!pool)
        return 3;
    const bool hold = qstrcmp(argv[2], "hold") == 0;
    if (!(*pool)->writeTransaction([](DatabaseConnection& db) {
            return db.execute(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS item (id INTEGER PRIMARY KEY, payload TEXT NOT NULL)"));
        }))
        return 4;
    qint64 next = 1;
    for (int batch = 0;; ++batch) {
        const bool pending = hold && batch == 3;
        auto written =
            (*pool)->writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
                for (int i = 0; i < 50; ++i) {
                    if (auto r = db.execute(QStringLiteral("INSERT INTO item (id, payload) VALUES (?, ?)"),
                                            {next + i, QString(200, QLatin1Char('x'))});
                        !r)
                        return r;
                }
                if (pending) {
                    std::printf("pending\n");
                    std::fflush(stdout);
                    for (;;)
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                }
                return {};
            });
        if (!written)
            return 5;
        next += 50;
        std::printf("committed %lld\n", static_cast<long long>(next - 1));
        std::fflush(stdout);
    }
}
