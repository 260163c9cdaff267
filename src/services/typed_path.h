// Paths typed by the user: which ones a definition can keep, and in what
// form.
#pragma once

#include <string>

namespace qv {

// What a path typed by the user becomes in a definition, whichever box it
// was typed in. Definitions keep Windows paths that the background service
// can reach whatever its working folder: a drive path ("C:", "C:\...", with
// "/" read as "\") or a share ("\\server\share..."). A host path
// ("/home/a") takes its drive form ("C:\home\a"). Anything else (a relative
// path, a lone server, a host path that no drive holds) is refused with a
// text for the user. Spaces around the text are not part of the path.
struct TTypedPathCheck {
    bool Accepted = false;
    std::string WindowsPath;  // when accepted
    std::string Refusal;      // when refused: the description of the message
};
TTypedPathCheck CheckTypedPath(const std::string& ATyped);

}  // namespace qv
