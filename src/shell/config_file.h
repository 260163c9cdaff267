// An INI file held in memory: read whole at creation, written whole (in the
// write modes) when the object goes away.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

enum TLxCFOpenMode : std::uint8_t { cfRead, cfWrite, cfReadWrite };

class TLxConfigFile {
public:
    // Loads the file when it exists (a missing file reads as empty); raises
    // the platform's error when it exists but cannot be opened.
    TLxConfigFile(const std::string& AFilePath, TLxCFOpenMode AOpenMode);
    // In cfWrite mode, or cfReadWrite with Modified still true, writes the
    // file; a failure propagates (unless another error is already on its way).
    ~TLxConfigFile() noexcept(false);
    TLxConfigFile(const TLxConfigFile&) = delete;
    TLxConfigFile& operator=(const TLxConfigFile&) = delete;

    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    TLxCFOpenMode OpenMode() const { return FOpenMode; }
    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Change the memory copy only.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // The text the write modes put in the file (UTF-8 with its mark, CR LF).
    std::string Render() const;
    // Writes the file now, replacing it atomically; raises on failure.
    void UpdateFile();

private:
    struct Line {
        std::string key;    // the text before the first "=", trimmed
        std::string value;  // the text after it, trimmed
        bool hasValue = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    void Parse(const std::string& text);
    const Line* FindLine(const std::string& section, const std::string& key) const;

    std::string fileName_;
    TLxCFOpenMode FOpenMode;
    bool FModified = true;
    std::vector<Section> sections_;
};

// The ANSI code page, UTF-8 or UTF-16 text of an INI file, by its mark.
std::string DecodeConfigText(const std::string& bytes);

}  // namespace qv
