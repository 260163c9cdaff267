// qvdef size: the item sizes the editor shows, computed by the same worker
// threads.
//
// Output, one line per argument in argument order:
//     BYTES<TAB>FILES<TAB>PATH
// BYTES is the sum of the apparent sizes (like du -sb, directories adding
// nothing), FILES the number of entries that are not folders, PATH the
// argument as given. An item that does not exist counts 0 bytes and 0 files,
// as in the editor; its line is printed and a warning goes to stderr, and
// the exit code stays 0. A host path that no drive holds cannot be counted:
// it gets a message on stderr and the exit code is 1 (the other arguments
// are still counted).
//
// QV_SIZE_NO_PROGRESS=1 (not in the help) computes without a progress
// handler, to measure what progress reporting costs.
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "qvdef/qvdef_command_table.h"
#include "qvdef/qvdef_commands.h"
#include "services/compute_roots_size.h"
#include "services/lx_threads.h"

namespace qv::qvdef {

namespace {

struct ItemResult {
    std::string windowsPath;
    bool computed = false;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::int64_t progressReports = 0;
};

int CmdSize(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "qvdef size: au moins un chemin attendu\n";
        return kExitUsage;
    }
    platform::ScopedErrorMode errorMode;
    const char* noProgress = std::getenv("QV_SIZE_NO_PROGRESS");
    const bool withProgress = !(noProgress && std::string(noProgress) == "1");

    int exitCode = kExitOk;
    std::vector<ItemResult> items(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (LooksLikeWindowsPath(args[i])) {
            items[i].windowsPath = args[i];
        } else if (auto mapped = platform::ToWindowsPath(args[i])) {
            items[i].windowsPath = *mapped;
        } else {
            err << "qvdef size: \"" << args[i] << "\" n'est sur aucun lecteur\n";
            exitCode = kExitFailure;
        }
    }

    // This thread plays the window thread: the handlers hand it their
    // numbers synchronously, as the editor's content frame does.
    TLxSyncDispatcher mainThread;
    std::size_t done = 0;
    {
        TLxComputeRootsSizeThreadPool pool(&mainThread);
        TLxComputingItemSizeEvent computing;
        if (withProgress) {
            computing = [&](TLxComputeRootSizeThread&, std::int64_t root, std::int64_t size,
                            std::int64_t files) {
                mainThread.Synchronize([&, root, size, files] {
                    auto& item = items[static_cast<std::size_t>(root)];
                    item.bytes = size;
                    item.files = files;
                    ++item.progressReports;
                });
            };
        }
        const TLxComputedItemSizeEvent computed = [&](TLxComputeRootSizeThread& sender, std::int64_t root) {
            const std::int64_t size = sender.Size();
            const std::int64_t files = sender.FileCount();
            mainThread.Synchronize([&, root, size, files] {
                auto& item = items[static_cast<std::size_t>(root)];
                item.bytes = size;
                item.files = files;
                item.computed = true;
                ++done;
            });
        };
        std::size_t queued = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string& path = items[i].windowsPath;
            if (path.empty()) continue;
            const auto root = static_cast<std::int64_t>(i);
            if (platform::FileExists(path)) {
                pool.ComputeFileSize(path, root, computing, computed);
            } else {
                if (!platform::DirectoryExists(path))
                    err << "qvdef size: \"" << args[i] << "\" est introuvable\n";
                pool.ComputeFolderSize(path, root, computing, computed);
            }
            ++queued;
        }
        // Nothing else to do here: no reason to wait for the first period.
        pool.ProcessQueue();
        mainThread.ServeUntil([&] { return done == queued || pool.PendingCount() == 0; });
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << items[i].bytes << '\t' << items[i].files << '\t' << args[i] << '\n';
    }
    return exitCode;
}

}  // namespace

std::vector<Command> SizeCommands() {
    return {{"size", "qvdef size CHEMIN...",
             "Calcule la taille de chaque élément comme l'éditeur : une ligne par élément, "
             "octets<TAB>fichiers<TAB>chemin.",
             CmdSize}};
}

}  // namespace qv::qvdef
