// The controls of a dialog, found by the names the dialog gives them (the
// names of the members that hold them).
#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace qv::editor {

// Throws when the dialog has no such control of that type, which fails the
// test that asked.
template <class T>
T* FindWidget(const QObject& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget) throw std::runtime_error(std::string("no control named ") + name);
    return widget;
}

}  // namespace qv::editor
