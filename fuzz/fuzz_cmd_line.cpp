// Feeds arbitrary bytes as the editor's command line. Beyond ending cleanly:
// every entry is a name, an equals sign and a value; looking a name up (the
// text before an entry's first equals sign) finds the first entry of that
// name, folded as the reader folds it; the request follows the entries; and
// every number the integer readers accept reads back the same from its own
// decimal and hexadecimal texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "services/qv_formatting.h"
#include "shell/cmd_line_reader.h"

namespace {

void CheckIntegerText(const std::string& text) {
    std::int64_t value = 0;
    if (qv::TryStrToInt64(text, value)) {
        std::int64_t again = 0;
        QV_FUZZ_CHECK(qv::TryStrToInt64(std::to_string(value), again) && again == value);
        char hex[24];
        std::snprintf(hex, sizeof hex, "$%llX", static_cast<unsigned long long>(value));
        QV_FUZZ_CHECK(qv::TryStrToInt64(hex, again) && again == value);
        bool flag = false;
        QV_FUZZ_CHECK(qv::TryStrToBool(text, flag) && flag == (value != 0));
    }
    std::int32_t small = 0;
    if (qv::TryStrToInt32(text, small)) {
        std::int32_t again = 0;
        QV_FUZZ_CHECK(qv::TryStrToInt32(std::to_string(small), again) && again == small);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(small));
        QV_FUZZ_CHECK(qv::TryStrToInt32(hex, again) && again == small);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const qv::TLxCmdLineReader reader(line);
    const auto& entries = reader.ParamList();
    QV_FUZZ_CHECK(reader.CountParameters() == static_cast<int>(entries.size()) - 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first equals sign separates: one typed inside a name splits it.
        const std::size_t eq = entries[i].find('=');
        QV_FUZZ_CHECK(eq != std::string::npos);
        const std::string name = entries[i].substr(0, eq);
        const std::string value = entries[i].substr(eq + 1);
        QV_FUZZ_CHECK(qv::LocaleLowerCase(qv::LocaleLowerCase(name)) == qv::LocaleLowerCase(name));
        QV_FUZZ_CHECK(reader.ParameterIsPresent(name));
        std::size_t first = 0;
        while (qv::LocaleLowerCase(entries[first].substr(0, entries[first].find('='))) !=
               qv::LocaleLowerCase(name))
            ++first;
        const std::string firstValue = entries[first].substr(entries[first].find('=') + 1);
        QV_FUZZ_CHECK(reader.GetParameterValue(name) == firstValue);
        QV_FUZZ_CHECK(reader.GetParameterValueDef(name, "-") == firstValue);
        CheckIntegerText(value);
    }
    CheckIntegerText(line);

    const qv::EditorRequest request = qv::DecideRequest(reader);
    if (reader.ParameterIsPresent("createbackup")) {
        QV_FUZZ_CHECK(request.kind == qv::EditorRequest::Kind::NewBackup);
    } else if (reader.ParameterIsPresent("editbackup")) {
        QV_FUZZ_CHECK(request.kind == qv::EditorRequest::Kind::EditBackup &&
                      request.filePath == reader.GetParameterValue("editbackup"));
    } else {
        QV_FUZZ_CHECK(request.kind == qv::EditorRequest::Kind::None);
    }
    return 0;
}
