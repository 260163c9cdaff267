#include "shell/cmd_line_reader.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

std::vector<std::string> Entries(const std::string& line) {
    return TLxCmdLineReader(line).ParamList();
}

struct ParseCase {
    const char* line;
    std::vector<std::string> entries;
};

class CmdLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CmdLineParse, BuildsTheEntries) {
    EXPECT_EQ(Entries(GetParam().line), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CmdLineParse,
    ::testing::Values(
        // A quoted value keeps its spaces and its drive colon and loses its quotes.
        ParseCase{R"("C:\Prog\qv.exe" -editbackup:"C:\Mes sauvegardes\a.qvdef")",
                  {R"(C:\Prog\qv.exe=)", R"(editbackup=C:\Mes sauvegardes\a.qvdef)"}},
        // Unquoted, the drive colon is dropped: only the first colon switches to the value.
        ParseCase{R"(x -editbackup:C:\Docs\a.qvdef)", {"x=", R"(editbackup=C\Docs\a.qvdef)"}},
        // A space instead of the colon gives two entries.
        ParseCase{R"(x -editbackup "C:\a b.qvdef")", {"x=", "editbackup=", R"(C:\a b.qvdef=)"}},
        // Leading dashes and slashes are dropped, later ones stay.
        ParseCase{"x --createbackup /-a-b /c/d:e-f", {"x=", "createbackup=", "a-b=", "c/d=e-f"}},
        // An unquoted program path with a drive colon becomes an entry named after the letter.
        ParseCase{R"(C:\Program Files\qv.exe -createbackup)",
                  {R"(C=\Program)", "Files\\qv.exe=", "createbackup="}},
        // A lone dash and a value without a name record nothing.
        ParseCase{"x - :value -a", {"x=", "a="}},
        // Equals signs: kept whole in a value, splitting a name.
        ParseCase{"x -a:b=c -n=m:v", {"x=", "a=b=c", "n=m=v"}},
        // A missing closing quote makes the rest one literal text.
        ParseCase{R"(x -a:"one two: three)", {"x=", "a=one two: three"}},
        // Quotes may stand inside a name, and a second colon is dropped.
        ParseCase{R"(x -cre"ate"backup:1:2)", {"x=", "createbackup=12"}}, ParseCase{"", {}}));

TEST(CmdLineReader, LooksUpNamesWithoutRegardToCaseAndFindsTheFirst) {
    const TLxCmdLineReader reader(R"(prog -EditBackup:"a" -editbackup:"b" -Élan:1)");
    EXPECT_TRUE(reader.ParameterIsPresent("editbackup"));
    EXPECT_EQ(reader.GetParameterValue("EDITBACKUP"), "a");
    EXPECT_TRUE(reader.ParameterIsPresent("élan"));
    EXPECT_FALSE(reader.ParameterIsPresent("missing"));
    EXPECT_EQ(reader.GetParameterValue("missing"), "");
    EXPECT_EQ(reader.CountParameters(), 3);
}

TEST(CmdLineReader, StringDefaultOnlyForAbsentParameters) {
    const TLxCmdLineReader reader("prog -empty -full:v");
    EXPECT_EQ(reader.GetParameterValueDef("empty", "def"), "");
    EXPECT_EQ(reader.GetParameterValueDef("full", "def"), "v");
    EXPECT_EQ(reader.GetParameterValueDef("none", "def"), "def");
}

TEST(CmdLineReader, ConvertsNumbersAndBooleansOrFallsBack) {
    const TLxCmdLineReader reader(
        "prog -dec:-42 -hex:$1F -hex2:0x10 -bad:12a -big:4294967296 -allf:$FFFFFFFF -t:TRUE -f:false -n:0 "
        "-m:3 -x:oui");
    struct Int32Case {
        const char* name;
        std::int32_t expected;
    };
    for (const auto& c :
         {Int32Case{"dec", -42}, Int32Case{"hex", 31}, Int32Case{"hex2", 16}, Int32Case{"bad", 7},
          Int32Case{"big", 7}, Int32Case{"allf", -1}, Int32Case{"none", 7}}) {
        EXPECT_EQ(reader.GetParameterValueDef(c.name, std::int32_t{7}), c.expected) << c.name;
    }
    EXPECT_EQ(reader.GetParameterValueDef("big", std::int64_t{7}), 4294967296LL);
    EXPECT_EQ(reader.GetParameterValueDef("bad", std::int64_t{7}), 7);
    struct BoolCase {
        const char* name;
        bool def;
        bool expected;
    };
    for (const auto& c : {BoolCase{"t", false, true}, BoolCase{"f", true, false}, BoolCase{"n", true, false},
                          BoolCase{"m", false, true}, BoolCase{"x", true, true}, BoolCase{"x", false, false},
                          BoolCase{"none", true, true}}) {
        EXPECT_EQ(reader.GetParameterValueDef(c.name, c.def), c.expected) << c.name;
    }
}

TEST(CmdLineReader, CharIsPresentFoldsTheValueAsciiOnly) {
    const TLxCmdLineReader reader("prog -opts:AbÉ");
    EXPECT_TRUE(reader.CharIsPresent("opts", U'a'));
    EXPECT_TRUE(reader.CharIsPresent("opts", U'B'));
    // The value's É is not folded, while the asked character is: no match.
    EXPECT_FALSE(reader.CharIsPresent("opts", U'É'));
    EXPECT_FALSE(reader.CharIsPresent("none", U'a'));
}

TEST(CmdLineReader, WritingTheTextDoesNotParseAgain) {
    TLxCmdLineReader reader("prog -a");
    reader.SetCmdLine("prog -b");
    EXPECT_EQ(reader.CmdLine(), "prog -b");
    EXPECT_TRUE(reader.ParameterIsPresent("a"));
    EXPECT_FALSE(reader.ParameterIsPresent("b"));
}

struct RequestCase {
    const char* line;
    EditorRequest::Kind kind;
    const char* path;
};

class RequestDecision : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestDecision, FollowsTheRules) {
    const EditorRequest r = DecideRequest(TLxCmdLineReader(GetParam().line));
    EXPECT_EQ(r.kind, GetParam().kind);
    EXPECT_EQ(r.filePath, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RequestDecision,
    ::testing::Values(RequestCase{"qv.exe -createbackup", EditorRequest::Kind::NewBackup, ""},
                      RequestCase{"qv.exe /CreateBackup:ignored", EditorRequest::Kind::NewBackup, ""},
                      RequestCase{R"(qv.exe -editbackup:"C:\x y\b.qvdef" -createbackup)",
                                  EditorRequest::Kind::NewBackup, ""},
                      RequestCase{R"(qv.exe -editbackup:"C:\x y\b.qvdef")", EditorRequest::Kind::EditBackup,
                                  R"(C:\x y\b.qvdef)"},
                      RequestCase{R"(qv.exe -editbackup "C:\b.qvdef")", EditorRequest::Kind::EditBackup, ""},
                      RequestCase{"qv.exe", EditorRequest::Kind::None, ""},
                      RequestCase{"qv.exe -other", EditorRequest::Kind::None, ""}));

}  // namespace
}  // namespace qv
