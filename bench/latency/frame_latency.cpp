// How long the window thread may stall while the items page counts sizes:
// three computations run over a large tree while a 5 ms heartbeat timer
// records how late each of its ticks arrives.
// Usage: qv_frame_latency FOLDER1 FOLDER2 FOLDER3   (host paths)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/backup_content_frame.h"
#include "model/qv_backup.h"
#include "platform/drives.h"

int main(int argc, char** argv) {
    // Without a folder the run ends with code 2 before any application or window exists.
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_frame_latency FOLDER...\n");
        return 2;
    }
    QApplication app(argc, argv);
    qv::BackupEditSession session;
    qv::editor::TBackupContentFrame frame;
    frame.SetSession(&session);
    frame.resize(600, 400);
    frame.show();
    // A host path that no drive holds ends the run with code 1 before the event loop starts.
    for (int i = 1; i < argc; ++i) {
        const auto path = qv::platform::ToWindowsPath(argv[i]);
        if (!path) {
            std::fprintf(stderr, "no drive holds %s\n", argv[i]);
            return 1;
        }
        frame.AddFolder(*path);
    }
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    constexpr double kPeriodMs = 5.0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Lateness is the gap since the previous tick minus the 5 ms period, never negative: ticks
        // 7.3 ms apart record 2.3 ms, ticks 4.8 ms apart record 0.
        lateness.push_back(std::max(0.0, (now - last) / 1e6 - kPeriodMs));
        last = now;
        // The loop ends at the first tick that finds no computation pending, so the heartbeats
        // span the computations plus at most one period.
        if (frame.PendingComputations() == 0) QCoreApplication::exit(0);
    });
    heartbeat.start(static_cast<int>(kPeriodMs));
    QApplication::exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::sort(lateness.begin(), lateness.end());
    // The percentile takes the sorted sample at p times the count, cut to an integer and capped at
    // the last: of 250 samples p50 is index 125, p99 index 247; no samples gives 0.
    const auto pct = [&](double p) {
        return lateness.empty()
                   ? 0.0
                   : lateness[std::min(lateness.size() - 1, static_cast<std::size_t>(p * lateness.size()))];
    };
    std::printf("computations: %d, duration %.2f s, heartbeats %zu\n", argc - 1, seconds, lateness.size());
    for (int row = 0; row < frame.NodeCount(); ++row)
        std::printf("  %s\n", frame.CellText(row, 0).toStdString().c_str());
    std::printf("heartbeat lateness (ms): p50 %.2f  p99 %.2f  max %.2f\n", pct(0.5), pct(0.99),
                lateness.empty() ? 0.0 : lateness.back());
    return 0;
}
