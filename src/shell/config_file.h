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
    void SetModified(bool AValue) { FModified = AValue; }
    TLxCFOpenMode OpenMode() const { return FOpenMode; }
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& ASection, const std::string& AKey,
                           const std::string& ADefault) const;
    std::int32_t ReadInteger(const std::string& ASection, const std::string& AKey,
                             std::int32_t ADefault) const;
    bool ReadBool(const std::string& ASection, const std::string& AKey, bool ADefault) const;
    bool SectionExists(const std::string& ASection) const;
    bool ValueExists(const std::string& ASection, const std::string& AKey) const;

    // Change the memory copy only.
    void WriteString(const std::string& ASection, const std::string& AKey, const std::string& AValue);
    void WriteInteger(const std::string& ASection, const std::string& AKey, std::int32_t AValue);
    void WriteBool(const std::string& ASection, const std::string& AKey, bool AValue);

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

    void Parse(const std::string& AText);
    const Line* FindLine(const std::string& ASection, const std::string& AKey) const;

    std::string FFileName;
    TLxCFOpenMode FOpenMode;
    bool FModified = true;
    std::vector<Section> FSections;
};

// The ANSI code page, UTF-8 or UTF-16 text of an INI file, by its mark.
std::string DecodeConfigText(const std::string& bytes);

}  // namespace qv
