// Feeds arbitrary bytes to the document reader and the definition loader:
// every input must end in a document, a refusal or the loader's own error,
// never in undefined behaviour, a hang or a leak; a loaded definition saved
// twice writes the same document.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/json_document.h"
#include "model/qv_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto document = qv::json::ParseBytes(bytes);
    if (!document) return 0;
    // What the writer produces must read back as the same document.
    const std::string written = qv::json::Serialize(*document);
    const auto reread = qv::json::ParseBytes(written);
    if (!reread || qv::json::Serialize(*reread) != written) __builtin_trap();
    qv::TQvBackup backup;
    try {
        backup.LoadFrom(*document);
    } catch (const qv::Exception&) {
        return 0;
    }
    qv::json::Json saved = *document;
    backup.SaveTo(saved);
    qv::TQvBackup again;
    again.LoadFrom(saved);
    // What a save wrote loads back as the same definition: saving it again
    // changes nothing.
    qv::json::Json savedAgain = saved;
    again.SaveTo(savedAgain);
    if (qv::json::Serialize(savedAgain) != qv::json::Serialize(saved)) __builtin_trap();
    return 0;
}
