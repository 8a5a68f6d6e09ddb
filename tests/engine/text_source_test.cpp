#include "engine/text_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

struct Read {
    engine::TextEncoding encoding;
    std::string text;
    std::vector<engine::UnmappedCharacter> unmapped;
};

Read read_all(const std::string& bytes, bool end_mark) {
    TempDir dir;
    dir.write("T.TXT", bytes);
    platform::SequentialFile file;
    file.open("T.TXT", 0);
    Read read;
    engine::TextSource source{file, end_mark, [&](const engine::UnmappedCharacter& u) { read.unmapped.push_back(u); }, 0};
    read.encoding = source.encoding();
    for (int c; (c = source.next()) >= 0;) read.text.push_back(static_cast<char>(c));
    return read;
}

// Only valid UTF-8 with a character beyond ASCII is read as UTF-8: overlong
// forms, surrogates, values beyond U+10FFFF and a cut sequence are not UTF-8.
TEST(TextSource, WhichFilesAreUtf8) {
    using engine::TextEncoding;
    const struct {
        const char* bytes;
        TextEncoding encoding;
    } cases[] = {
        {"plain ASCII\r\n", TextEncoding::cp437},
        {"", TextEncoding::cp437},
        {"caf\xc3\xa9", TextEncoding::utf8},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", TextEncoding::utf8},
        {"\xc9\xcd\xcd\xbb", TextEncoding::cp437},  // a code page 437 box corner and line
        {"caf\x82", TextEncoding::cp437},
        {"\xc0\xa9", TextEncoding::cp437},
        {"\xe0\x80\xa9", TextEncoding::cp437},
        {"\xed\xa0\x80", TextEncoding::cp437},
        {"\xf4\x90\x80\x80", TextEncoding::cp437},
        {"\xf5\x80\x80\x80", TextEncoding::cp437},
        {"caf\xc3", TextEncoding::cp437},
        {"\xef\xbb\xbfplain", TextEncoding::utf8},
    };
    for (const auto& c : cases) EXPECT_EQ(read_all(c.bytes, false).encoding, c.encoding) << c.bytes;
    // What follows the end mark decides nothing where the mark ends the text.
    EXPECT_EQ(read_all("caf\xc3\xa9\x1a\xff", true).encoding, TextEncoding::utf8);
    EXPECT_EQ(read_all("caf\xc3\xa9\x1a\xff", false).encoding, TextEncoding::cp437);
    EXPECT_EQ(read_all("caf\xc3\xa9\x1a\xff", true).text, "caf\x82");
}

// A character split between two chunks of the file is read as one, and each
// "?" is told with the line it stands on, whatever ends the lines before it.
TEST(TextSource, ChunksAndLines) {
    std::string bytes(65535, 'x');
    bytes += "\xc3\xa9\r\n\xe2\x82\xac\n\r\xe2\x82\xac\r\r\n\xe2\x82\xac";
    const Read read = read_all(bytes, false);
    EXPECT_EQ(read.encoding, engine::TextEncoding::utf8);
    EXPECT_EQ(read.text, std::string(65535, 'x') + "\x82\r\n?\n\r?\r\r\n?");
    const std::vector<engine::UnmappedCharacter> expected{{2, 0x20AC}, {4, 0x20AC}, {6, 0x20AC}};
    EXPECT_EQ(read.unmapped, expected);
}

// A file changed after it was looked over: a byte that breaks its UTF-8 reads
// as "?" and is told as U+FFFD; the byte after a broken sequence is read afresh.
TEST(TextSource, FileChangedAfterTheLook) {
    TempDir dir;
    dir.write("T.TXT", "caf\xc3\xa9 ok");
    platform::SequentialFile file;
    file.open("T.TXT", 0);
    std::vector<engine::UnmappedCharacter> unmapped;
    engine::TextSource source{file, false, [&](const engine::UnmappedCharacter& u) { unmapped.push_back(u); }, 0};
    dir.write("T.TXT", "caf\xc3" "A\xff");
    std::string text;
    for (int c; (c = source.next()) >= 0;) text.push_back(static_cast<char>(c));
    EXPECT_EQ(text, "caf?A?");
    const std::vector<engine::UnmappedCharacter> expected{{1, 0xFFFD}, {1, 0xFFFD}};
    EXPECT_EQ(unmapped, expected);
}

}  // namespace
