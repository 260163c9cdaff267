// Reads "-name:value" parameters out of a Windows command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TLxCmdLineReader {
public:
    explicit TLxCmdLineReader(const std::string& ACmdLine);

    const std::string& CmdLine() const { return FCmdLine; }
    // Writing the text does not parse it again: the parameters always
    // reflect the text given to the constructor.
    void SetCmdLine(const std::string& value) { FCmdLine = value; }

    bool ParameterIsPresent(const std::string& AParameter) const;
    std::string GetParameterValue(const std::string& AParameter) const;
    std::string GetParameterValueDef(const std::string& AParameter, const std::string& ADefault) const;
    std::string GetParameterValueDef(const std::string& AParameter, const char* ADefault) const {
        return GetParameterValueDef(AParameter, std::string(ADefault));
    }
    std::int32_t GetParameterValueDef(const std::string& AParameter, std::int32_t ADefault) const;
    std::int64_t GetParameterValueDef(const std::string& AParameter, std::int64_t ADefault) const;
    bool GetParameterValueDef(const std::string& AParameter, bool ADefault) const;
    bool CharIsPresent(const std::string& AParameter, char32_t AChar) const;
    int CountParameters() const { return static_cast<int>(FParamList.size()) - 1; }

    // The entries, each "name=value", in command-line order.
    const std::vector<std::string>& ParamList() const { return FParamList; }

private:
    void Parse();
    // Index of the first entry with that name, or -1.
    int Find(const std::string& AParameter) const;

    std::string FCmdLine;
    std::vector<std::string> FParamList;
};

// Case folding for the reader's name comparison: the letters of the user's
// locale that have a lower case (ASCII and Latin-1 letters).
std::string LocaleLowerCase(const std::string& text);

// The request a command line carries.
struct EditorRequest {
    enum class Kind { None, NewBackup, EditBackup };
    Kind kind = Kind::None;
    std::string filePath;  // for EditBackup, possibly empty
};

EditorRequest DecideRequest(const TLxCmdLineReader& reader);

}  // namespace qv
