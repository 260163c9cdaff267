// Feeds arbitrary bytes as a backup's execution record (.qvexec) to the
// repository entry that reads it. Beyond ending cleanly: every object of
// "allExecs" becomes one execution and nothing else does, the executions
// come oldest first, and the last one is the newest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "model/json_document.h"
#include "model/qv_backup.h"
#include "repository/qv_local_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& host = qv::fuzz::TemporaryHost::Get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    host.Write("BackupExecutions/fuzz.qvexec", bytes);

    auto parameters = std::make_unique<qv::TQvBackup>();
    parameters->SetID("fuzz");
    static const auto folders = std::make_shared<const qv::TQvRepositoryFolders>(
        qv::TQvRepositoryFolders{"C:\\BackupDefinitions", "C:\\BackupExecutions", "C:\\LocalCBA"});
    const qv::TQvLocalBackup backup("C:\\fuzz.qvdef", std::move(parameters), folders);

    std::size_t objects = 0;
    if (const auto document = qv::json::ParseBytes(bytes)) {
        const qv::json::Json* all = qv::json::Find(*document, "allExecs");
        if (all && all->is_array()) {
            for (const auto& element : *all) objects += element.is_object() ? 1 : 0;
        }
    }
    const auto& execs = backup.AllBackupExecs();
    QV_FUZZ_CHECK(execs.size() == objects);
    for (std::size_t i = 1; i < execs.size(); ++i) {
        QV_FUZZ_CHECK(qv::DateTimeToMs(execs[i - 1]->ExecDate()) <= qv::DateTimeToMs(execs[i]->ExecDate()));
    }
    QV_FUZZ_CHECK(backup.LastBackupExec() == (execs.empty() ? nullptr : execs.back().get()));
    return 0;
}
