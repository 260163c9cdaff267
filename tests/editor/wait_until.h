// Lets the window's event loop run while a test waits for something that
// arrives through it (sizes from the worker threads, previews).
#pragma once

#include <QApplication>
#include <chrono>
#include <functional>
#include <thread>

namespace qv::test {

// Pumps events until the condition holds; false after the bound.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace qv::test
