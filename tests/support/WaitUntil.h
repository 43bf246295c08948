#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <utility>

// How busy the CPUs this process may run on are: the tasks runnable on them for each of them, and
// the share of their time they were busy, read from /proc over `sampleMs`. The machine's load
// average counts every core's queue: a test held to two cores of a machine whose other cores run
// other work took it for its own. Nothing where /proc cannot be read.
struct CpuLoad {
    double runnablePerCpu = 0;
    double busy = 0;
};
inline std::optional<CpuLoad> affinityLoad(int sampleMs = 30) {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) == 0)
        return std::nullopt;
    const int count = CPU_COUNT(&cpus);
    // Busy and total time of those CPUs so far, in clock ticks.
    const auto times = [&]() -> std::optional<std::pair<double, double>> {
        FILE* f = std::fopen("/proc/stat", "r");
        if (!f)
            return std::nullopt;
        double busy = 0, total = 0;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            int cpu = -1;
            unsigned long long v[8] = {};
            if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5], &v[6], &v[7]) == 9 &&
                cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus)) {
                const double all = double(v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7]);
                total += all;
                busy += all - double(v[3] + v[4]); // all but idle and waiting for the disk
            }
        }
        std::fclose(f);
        return std::pair{busy, total};
    };
    // The tasks runnable now whose last CPU is one of those (the stat fields after the name:
    // state is the first, the CPU the 37th).
    const auto runnable = [&] {
        int found = 0;
        DIR* procs = opendir("/proc");
        if (!procs)
            return -1;
        while (const dirent* p = readdir(procs)) {
            if (p->d_name[0] < '0' || p->d_name[0] > '9')
                continue;
            const std::string tasksPath = std::string("/proc/") + p->d_name + "/task";
            DIR* tasks = opendir(tasksPath.c_str());
            if (!tasks)
                continue;
            while (const dirent* t = readdir(tasks)) {
                if (t->d_name[0] < '0' || t->d_name[0] > '9')
                    continue;
                FILE* f = std::fopen((tasksPath + '/' + t->d_name + "/stat").c_str(), "r");
                if (!f)
                    continue;
                char buffer[1024];
                const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
                std::fclose(f);
                buffer[n] = 0;
                const char* rest = std::strrchr(buffer, ')');
                if (!rest || rest[1] != ' ' || rest[2] != 'R')
                    continue;
                int field = 1, cpu = -1;
                for (const char* c = rest + 2; *c && field <= 37; ++c)
                    if (*c == ' ' && ++field == 37)
                        cpu = std::atoi(c + 1);
                if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus))
                    ++found;
            }
            closedir(tasks);
        }
        closedir(procs);
        return found;
    };
    const auto before = times();
    int seen = 0, samples = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        const int now = runnable();
        if (now < 0)
            return std::nullopt;
        seen += now;
        ++samples;
        QThread::msleep(10);
    } while (clock.elapsed() < sampleMs);
    const auto after = times();
    if (!before || !after || after->second <= before->second)
        return std::nullopt;
    return CpuLoad{double(seen) / samples / count,
                   (after->first - before->first) / (after->second - before->second)};
}

// How much longer than its bound a wait may go on now. The bounds were set on a machine with
// cores to spare; when more is runnable on the cores this process may use than there are of them,
// whatever a test waits for comes that much later. Read at most once a second; at most four times
// the bound; never more while those cores have time to spare.
inline double loadStretch() {
    static QElapsedTimer lastRead;
    static double stretch = 1;
    if (!lastRead.isValid() || lastRead.elapsed() > 1000) {
        lastRead.start();
        if (const auto load = affinityLoad()) {
            stretch = load->busy < 0.9 ? 1.0 : std::clamp(load->runnablePerCpu, 1.0, 4.0);
        } else {
            double average = 0;
            if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                if (std::fscanf(f, "%lf", &average) != 1)
                    average = 0;
                std::fclose(f);
            }
            stretch = std::clamp(average / std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), 1.0, 4.0);
        }
    }
    return stretch;
}

// Whether a wait begun at `clock` has outlasted `timeoutMs`, stretched by the machine's load. A
// wait that expects nothing to happen costs its bound on an idle machine and more only on a busy
// one, where it needs more to mean the same.
inline bool waitedPast(const QElapsedTimer& clock, int timeoutMs) {
    return clock.elapsed() > timeoutMs && clock.elapsed() > timeoutMs * loadStretch();
}

// Runs the event loop until `done` holds or the time is up. (QTRY_* macros report to QTest, not
// to GoogleTest, so their failures would pass unseen.) Events are served as they come, but
// `done` is asked at most every 20 ms once the wait has lasted: many conditions start a process
// (xdotool, xwininfo) or read a log, and asking a thousand times a second starves the machine that
// the tests beside it share.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    int pause = 1;
    while (!done()) {
        if (waitedPast(clock, timeoutMs))
            return false;
        const qint64 next = clock.elapsed() + pause;
        if (QAbstractEventDispatcher::instance()) {
            // Asleep in the event loop until an event comes or the next look is due: waking each
            // millisecond to look for events cost a few percent of a core for every waiting test.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(pause);
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            while (wake.isActive() && clock.elapsed() < next);
        } else {
            QThread::msleep(pause);
        }
        pause = std::min(pause * 2, 20);
    }
    return true;
}
