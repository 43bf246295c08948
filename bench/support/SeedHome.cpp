// Sets up the home a benchmark script starts our instance in, as BenchUser has it, and prints the
// benchmark's header. Usage: bench_seed_home <home> [--first-launch]
#include "BenchUser.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    const BenchUser::User user = BenchUser::takeFromArguments(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <home> [--first-launch]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(home);
    BenchUser::seedHome(home, user);
    BenchUser::printHeader(user);
    return 0;
}
