// Plays the user in a modal dialog: once a dialog of type T is the active
// modal widget, `drive` runs on it. A dialog that `drive` leaves open is
// cancelled, so that a failing test never hangs in exec().
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace qv::test {

template <typename T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T&)> drive) : drive_(std::move(drive)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || busy_) return;
            busy_ = true;
            ++opened_;
            drive_(*dialog);
            if (dialog->isVisible()) dialog->reject();
            busy_ = false;
        });
        timer_.start();
    }
    // How many dialogs were driven.
    int Opened() const { return opened_; }

private:
    std::function<void(T&)> drive_;
    QTimer timer_;
    int opened_ = 0;
    bool busy_ = false;
};

}  // namespace qv::test
