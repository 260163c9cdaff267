#include "model/json_document.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::json {
namespace {

TEST(JsonWrite, EscapesToSevenBitAscii) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"é", R"("\u00e9")"},
        {R"(C:\Sauvegardes\Photos)", R"("C:\\Sauvegardes\\Photos")"},
        {"a/b", R"("a\/b")"},
        {"\"q\"", R"("\"q\"")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f)"
                                         "\x7f"
                                         R"(")"},
        {"€", R"("\u20ac")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},  // beyond U+FFFF: two escaped surrogates
        {std::string("a\0b", 3), R"("a\u0000b")"},
    };
    // Json(c.value) wraps a bare string, so the expected text is only the quoted string, with no
    // indentation or line ends; the value is streamed into the message to name the failing case.
    for (const auto& c : cases) EXPECT_EQ(Serialize(Json(c.value)), c.written) << c.value;
}

// The path "b.c" creates object b holding c, so c sits two spaces deep. Empty objects and arrays
// stay on one line as {} and [], and there is no line end after the closing brace.
TEST(JsonWrite, IndentsOneSpacePerLevelWithCrLf) {
    Json doc = Json::object();
    PutInt(doc, "a", 1);
    PutBool(doc, "b.c", true);
    doc["d"] = Json::array({1, "x"});
    doc["e"] = Json::object();
    doc["f"] = Json::array();
    EXPECT_EQ(Serialize(doc),
              "{\r\n \"a\": 1,\r\n \"b\": {\r\n  \"c\": true\r\n },\r\n \"d\": [\r\n  1,\r\n  \"x\"\r\n ],"
              "\r\n \"e\": {},\r\n \"f\": []\r\n}");
}

// The exact digit strings can only come back if both extremes are held as 64-bit integers; a
// double's 53-bit mantissa would round them.
TEST(JsonWrite, KeepsSixtyFourBitIntegersExact) {
    const auto parsed = ParseBytes(R"({"max": 9223372036854775807, "min": -9223372036854775808, "neg": -1})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(GetInt(*parsed, "max"), INT64_MAX);
    EXPECT_EQ(GetInt(*parsed, "min"), INT64_MIN);
    const std::string written = Serialize(*parsed);
    EXPECT_NE(written.find("9223372036854775807"), std::string::npos);
    EXPECT_NE(written.find("-9223372036854775808"), std::string::npos);
}

TEST(JsonRead, BytesAreCharactersOfTheSameCode) {
    // Byte E9 is é; no UTF-8 decoding, so the two bytes of a UTF-8 é are two characters.
    const auto latin = ParseBytes(std::string("{\"n\": \"caf\xE9\"}"));
    ASSERT_TRUE(latin);
    EXPECT_EQ(GetString(*latin, "n"), "café");
    const auto utf8 = ParseBytes(std::string("{\"n\": \"caf\xC3\xA9\"}"));
    ASSERT_TRUE(utf8);
    // Read byte by byte, the UTF-8 é becomes U+00C3 and U+00A9, and the result string holds each
    // of them as its own two-byte UTF-8 sequence.
    EXPECT_EQ(GetString(*utf8, "n"), "caf\xC3\x83\xC2\xA9");
    std::string all = "{\"n\": \"";
    // Every high byte from 128 to 255, in order; each must read back as the code point of the same
    // value, with NextCodePoint advancing pos past each one.
    for (int b = 128; b < 256; ++b) all.push_back(static_cast<char>(b));
    all += "\"}";
    const auto high = ParseBytes(all);
    ASSERT_TRUE(high);
    const std::string text = GetString(*high, "n");
    std::size_t pos = 0;
    for (char32_t expected = 128; expected < 256; ++expected) {
        ASSERT_EQ(text::NextCodePoint(text, pos), expected);
    }
    // Thirteen characters are the opening quote plus two six-character escapes, so U+0080 and
    // above are written escaped, never raw.
    EXPECT_EQ(Serialize(Json(text)).substr(0, 13), "\"\\u0080\\u0081");
}

// The FF FE mark selects UTF-16 little-endian, so each code unit is pushed low byte first: the
// euro sign, U+20AC, becomes AC then 20. The read string comes back as UTF-8.
TEST(JsonRead, FFFEStartsUtf16LittleEndian) {
    const std::u16string text = u"{\"nom\": \"été \u20ac\"}";
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    const auto parsed = ParseBytes(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(GetString(*parsed, "nom"), "été €");
}

TEST(JsonRead, RefusesWhatIsNotStandardJson) {
    // Each input breaks one rule: empty input, an unclosed object, a trailing comma, single
    // quotes, trailing text, a comment, a leading zero, NaN, an unquoted name, a missing comma,
    // and a raw control byte inside a string.
    for (const char* bad : {"", "{", "{\"a\": 1,}", "{'a': 1}", "{\"a\": 1} x", "// c\n{}", "{\"a\": 01}",
                            "{\"a\": NaN}", "{a: 1}", "[1 2]", "{\"a\": \"\x01\"}"}) {
        EXPECT_FALSE(ParseBytes(bad)) << bad;
    }
    // A bare scalar or an empty array is a whole document, and whitespace around it is allowed.
    EXPECT_TRUE(ParseBytes("[]"));
    EXPECT_TRUE(ParseBytes(" 12 "));
    EXPECT_TRUE(ParseBytes(R"({"s": "\u00e9\/\ud83d\ude00"})"));
}

// An unpaired surrogate half does not fail the parse: it reads as U+FFFD and parsing goes on. The
// "next" member, still read as 1, shows that the parser kept its place after the bad escape.
TEST(JsonRead, LoneSurrogateEscapeReadsAsReplacementCharacter) {
    struct Case {
        const char* escaped;
        std::string read;
    };
    const Case cases[] = {
        {R"(\ud800)", "\uFFFD"},
        {R"(a\udc00b)", "a\uFFFDb"},
        {R"(\uDBFF\u0041)", "\uFFFDA"},
        {R"(\ud800\ud83d\ude00)", "\uFFFD\U0001F600"},  // the pair after it is whole
        {R"(\ude00\ud83d)", "\uFFFD\uFFFD"},            // halves in the wrong order
        {R"(\\ud800)", "\\ud800"},                      // an escaped backslash, no escape
        {R"(\"\ud800\")", "\"\uFFFD\""},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"k": ")") + c.escaped + R"(", "next": 1})";
        const auto doc = ParseBytes(text);
        ASSERT_TRUE(doc) << c.escaped;
        EXPECT_EQ(GetString(*doc, "k"), c.read) << c.escaped;
        EXPECT_EQ(GetInt(*doc, "next"), 1) << c.escaped;
    }
    // In a member name, and in a UTF-16 file, the same.
    const auto key = ParseBytes(R"({"\ud800x": true})");
    ASSERT_TRUE(key);
    EXPECT_TRUE(GetBool(*key, "\uFFFDx"));
    std::string utf16 = "\xFF\xFE";
    // Interleaving a zero high byte gives valid UTF-16 only because every character of this text
    // is ASCII.
    for (const char c : std::string(R"(["\udc00"])")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    const auto wide = ParseBytes(utf16);
    ASSERT_TRUE(wide);
    EXPECT_EQ((*wide)[0], "\uFFFD");
    // An escape that is no escape at all is still refused.
    EXPECT_FALSE(ParseBytes(R"(["\ud800\u00"])"));
    EXPECT_FALSE(ParseBytes(R"(["\ud8"])"));
}

// Numbers keep their source text. GetInt truncates toward zero ("2.50" gives 2, "-1.0e-2" gives
// 0), and GetBool is true for any nonzero value, so "0.000" is false. Text too large for 64 bits
// gives 0 from GetInt while GetBool stays true.
TEST(JsonWrite, NumbersKeepTheTextTheyWereReadWith) {
    struct Case {
        const char* text;
        std::int64_t asInt;
        bool asBool;
    };
    const Case cases[] = {
        {"2.50", 2, true},
        {"1E3", 1000, true},
        {"-1.0e-2", 0, true},
        {"0.000", 0, false},
        {"123456789012345678901234567890", 0, true},  // beyond 64 bits: no integer
        {"18446744073709551616", 0, true},
        {"2.5", 2, true},  // already the writer's own text
    };
    for (const auto& c : cases) {
        // The document is built in the writer's own layout, so comparing it with Serialize's
        // output checks nothing but how the number text is kept.
        const std::string original =
            std::string("{\r\n \"n\": ") + c.text + ",\r\n \"l\": [\r\n  " + c.text + "\r\n ]\r\n}";
        const auto doc = ParseBytes(original);
        ASSERT_TRUE(doc) << c.text;
        EXPECT_EQ(Serialize(*doc), original) << c.text;
        EXPECT_EQ(GetInt(*doc, "n"), c.asInt) << c.text;
        EXPECT_EQ(GetBool(*doc, "n"), c.asBool) << c.text;
        EXPECT_EQ(GetString(*doc, "n"), c.text) << c.text;
        // Read again, the written text is the same document.
        EXPECT_EQ(*ParseBytes(Serialize(*doc)), *doc) << c.text;
        // A value the program puts is written the program's way.
        Json changed = *doc;
        // PutInt drops the kept text for "n" only; the list element still writes its original
        // text.
        PutInt(changed, "n", 7);
        EXPECT_EQ(Serialize(changed),
                  std::string("{\r\n \"n\": 7,\r\n \"l\": [\r\n  ") + c.text + "\r\n ]\r\n}")
            << c.text;
    }
    // Integers within 64 bits are written as they always were.
    EXPECT_EQ(Serialize(*ParseBytes("[-1, 0, 18446744073709551615]")),
              "[\r\n -1,\r\n 0,\r\n 18446744073709551615\r\n]");
}

// Exactly kMaxDepth nested arrays parse, and one level more is refused.
TEST(JsonRead, RefusesNestingDeeperThanTheLimit) {
    const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    EXPECT_FALSE(ParseBytes(deep));
    const std::string fits = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
    EXPECT_TRUE(ParseBytes(fits));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseBytes("[\"" + std::string(2000, '[') + "\"]"));
}

// The original has single-line layout and \/ escapes, so the test compares parsed values, not
// texts.
TEST(JsonRead, RoundTripsThroughTheWriter) {
    const std::string original =
        R"({"a": "Mes sauvegardes \/ é \\ \"x\"", "b": [true, false, null, 1.5, -3], "c": {"d": {}}})";
    const auto first = ParseBytes(original);
    ASSERT_TRUE(first);
    const auto second = ParseBytes(Serialize(*first));
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

// GetInt parses the string "12" to 12, reads "x" as 0 and truncates 2.9 to 2. GetString gives a
// number's text but an empty string for an object or null, and GetBool reads 1 as true.
TEST(JsonPaths, AbsentReadsAsNothing) {
    const auto doc =
        ParseBytes(R"({"a": {"b": 1, "s": "12", "t": "x", "f": 2.9, "o": {}}, "n": null, "x": 5})");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(GetBool(*doc, "missing.path"));
    EXPECT_EQ(GetInt(*doc, "a.missing"), 0);
    EXPECT_EQ(GetString(*doc, "x.y"), "");  // through a number
    // Find gives nullptr when the path runs through a non-object, here the number at a.b.
    EXPECT_EQ(Find(*doc, "a.b.c"), nullptr);
    EXPECT_TRUE(GetBool(*doc, "a.b"));
    EXPECT_EQ(GetInt(*doc, "a.s"), 12);
    EXPECT_EQ(GetInt(*doc, "a.t"), 0);
    EXPECT_EQ(GetInt(*doc, "a.f"), 2);
    EXPECT_EQ(GetString(*doc, "a.b"), "1");
    EXPECT_EQ(GetString(*doc, "a.o"), "");
    EXPECT_EQ(GetString(*doc, "n"), "");
    EXPECT_EQ(GetIntOr(*doc, "nothing", 5), 5);
    EXPECT_TRUE(IsObject(*doc, "a.o"));
    EXPECT_FALSE(IsArray(*doc, "a.o"));
}

// PutString creates the missing "config" and "target" objects on its way to the leaf.
TEST(JsonPaths, PutCreatesIntermediateObjects) {
    Json doc = Json::object();
    PutString(doc, "config.target.pathName", R"(E:\)");
    PutInt(doc, "config.target.n", 3);
    EXPECT_EQ(GetString(doc, "config.target.pathName"), R"(E:\)");
    // An intermediate that is not an object is replaced.
    PutInt(doc, "x", 1);
    // "x" holds the number 1, so PutBool turns it into an object to hold "y".
    PutBool(doc, "x.y", true);
    EXPECT_TRUE(GetBool(doc, "x.y"));
}

// RemoveAllMembers leaves an empty object in place, and DeleteKey returns true only when it
// removed a member: false on a second delete and on a path through a missing object.
TEST(JsonPaths, RemoveDeleteAndAppend) {
    auto doc = *ParseBytes(R"({"o": {"a": 1, "b": 2}, "l": [1, 2], "k": 1})");
    RemoveAllMembers(*Find(doc, "o"));
    EXPECT_TRUE(Find(doc, "o")->empty());
    EXPECT_TRUE(DeleteKey(doc, "k"));
    EXPECT_FALSE(DeleteKey(doc, "k"));
    EXPECT_FALSE(DeleteKey(doc, "o.none"));
    Json& list = *Find(doc, "l");
    list.clear();
    Append(list, "x");
    // A one-element array keeps the multi-line layout, with its element indented one space.
    EXPECT_EQ(Serialize(list), "[\r\n \"x\"\r\n]");
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(JsonFiles, WriteThenParseThroughThePlatform, kPosixHost);
TEST(JsonFiles, WriteThenParseThroughThePlatform) {
    test::StagedHost host;
    Json doc = Json::object();
    PutString(doc, "name", "Été");
    WriteFile(R"(C:\doc.qvdef)", doc);
    const std::string bytes = test::ReadHostFile(host.cRoot() / "doc.qvdef");
    EXPECT_EQ(bytes, "{\r\n \"name\": \"\\u00c9t\\u00e9\"\r\n}");
    const auto back = ParseFile(R"(C:\doc.qvdef)");
    ASSERT_TRUE(back);
    EXPECT_EQ(GetString(*back, "name"), "Été");
    // A missing file throws OsError rather than returning an empty result.
    EXPECT_THROW(ParseFile(R"(C:\missing.qvdef)"), platform::OsError);
}

// HoldsPassword is true when a member named exactly "password" holds a non-empty string at any
// depth, including inside arrays; a single space counts. An empty string, a non-string value, a
// longer name and "password" used as a value do not.
TEST(JsonSecrets, APasswordInClearAtAnyDepth) {
    const struct {
        const char* text;
        bool secret;
    } cases[] = {
        {R"({"config": {"target": {"netAuth": {"userName": "a", "password": "b"}}}})", true},
        {R"({"config": {"backupSources": [{"netAuth": {"password": "s"}}]}})", true},
        {R"({"x": [[{"password": " "}]]})", true},
        {R"({"config": {"target": {"netAuth": {"userName": "a", "password": ""}}}})", false},
        {R"({"password": 1, "passwords": "x", "y": ["password"]})", false},
        {R"({"config": {"name": "password"}})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldsPassword(*ParseBytes(c.text)), c.secret) << c.text;
}

}  // namespace
}  // namespace qv::json
