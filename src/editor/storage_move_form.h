// The move of a backup's stored data as the editor window offers it after
// a save: the question, the move on a worker thread behind a progress
// window with "Annuler" while the window thread goes on serving its events,
// and what the user is told afterwards.
#pragma once

#include <string>

#include "services/storage_move.h"

class QWidget;

namespace qv::editor {

// Nothing is offered when nothing is at the old place. AOwner is the window
// that the progress window belongs to and whose input waits meanwhile;
// AOptions give the size of the pieces between two looks at "Annuler" and an
// observer of the progress (called on the moving thread).
void OfferStorageFolderMove(QWidget* AOwner, const std::string& AOldPath, const std::string& ANewPath,
                            const StorageMoveOptions& AOptions);
void OfferStorageArchiveMove(QWidget* AOwner, const std::string& AOldPath, const std::string& ANewPath,
                             const StorageMoveOptions& AOptions);

}  // namespace qv::editor
