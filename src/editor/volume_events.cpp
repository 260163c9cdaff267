#include "editor/volume_events.h"

#include <QCoreApplication>

#include "platform/device_events.h"

namespace qv::editor {

TVolumeEvents::TVolumeEvents(QObject* parent)
    : QObject(parent), watcher_(std::make_unique<platform::VolumeWatcher>([this] { Notify(); })) {
    if (auto* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

TVolumeEvents::~TVolumeEvents() {
    // The watcher's thread ends before anything it calls goes away.
    watcher_.reset();
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TVolumeEvents::nativeEventFilter(const QByteArray&, void* message, qintptr*) {
    if (platform::IsDeviceArrivalMessage(message)) Notify();
    // The message goes on to Qt and the system's default handling.
    return false;
}

void TVolumeEvents::Notify() {
    if (pending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            emit VolumesChanged();
        },
        Qt::QueuedConnection);
}

}  // namespace qv::editor
