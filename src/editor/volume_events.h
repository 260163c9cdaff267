// The window's news of volumes: a device or medium arrived (Windows' own
// message, through the application's native event filter) or the host's
// volumes changed (the platform's watcher thread). Either way one
// VolumesChanged signal reaches the window's thread, however many
// notifications came before it was handled.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <atomic>
#include <memory>

namespace qv::platform {
class VolumeWatcher;
}

namespace qv::editor {

class TVolumeEvents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TVolumeEvents(QObject* parent = nullptr);
    ~TVolumeEvents() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void VolumesChanged();

private:
    // Called from any thread: posts one signal unless one is waiting.
    void Notify();

    std::atomic<bool> pending_{false};
    std::unique_ptr<platform::VolumeWatcher> watcher_;
};

}  // namespace qv::editor
