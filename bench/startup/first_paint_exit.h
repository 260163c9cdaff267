// The end of start-up as a user sees it, shared by both sides of the
// comparison: the window's first exposure has been painted and handed to
// the display server. Ending at show() would stop the clock before either
// window drew anything.
//
// When the runner gives QV_BENCH_T0 (nanoseconds of the monotonic clock,
// read just before it started the process), the time from there to the
// painted window is written to the file descriptor QV_BENCH_FD names. The
// process then ends at once: taking the window down is not start-up, and
// what the kernel does to end the process is measured separately by the
// runner.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::bench {

inline void ReportAndExit() {
    const char* t0 = std::getenv("QV_BENCH_T0");
    const char* fd = std::getenv("QV_BENCH_FD");
    if (t0 && fd) {
        const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        const std::string line = std::to_string(now - std::atoll(t0)) + "\n";
        [[maybe_unused]] const auto written = ::write(std::atoi(fd), line.data(), line.size());
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// Qt paints a widget window while it handles the expose event; the exit
// is queued so that it runs once that handling (painting and flushing) is
// over.
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] { ReportAndExit(); });
        }
        return false;
    }
};

// No painted window to report: the runner, given no time, says so.
[[noreturn]] inline void FailAndExit() {
    std::fflush(nullptr);
    std::_Exit(1);
}

// Call right after window->show().
inline void ExitWhenFirstPainted(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle) FailAndExit();
    handle->installEventFilter(new FirstPaintExit(handle));
}

}  // namespace qv::bench
