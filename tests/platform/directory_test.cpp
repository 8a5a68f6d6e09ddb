// Names in the current directory are found without regard to case.
#include "platform/directory.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

// The exact name wins; otherwise the first match but for case, in name order;
// directories and names that are not bare are never found.
TEST(Directory, FindsFilesWithoutRegardToCase) {
    TempDir dir;
    dir.write("11-11.acc", "");
    dir.write("Balance.Rep", "");
    dir.write("balance.rep", "");
    dir.write("LEDGTEMP.DAT", "");
    std::filesystem::create_directory("REPORTS.REP");
    EXPECT_EQ(platform::find_file("11-11.ACC"), "11-11.acc");
    EXPECT_EQ(platform::find_file("balance.rep"), "balance.rep");
    EXPECT_EQ(platform::find_file("BALANCE.REP"), "Balance.Rep");
    EXPECT_EQ(platform::find_file("ledgtemp.dat"), "LEDGTEMP.DAT");
    EXPECT_EQ(platform::find_file("MISSING.ACC"), std::nullopt);
    EXPECT_EQ(platform::find_file("reports.rep"), std::nullopt);
    EXPECT_EQ(platform::find_file("REPORTS.REP"), std::nullopt);
    EXPECT_EQ(platform::find_file("./11-11.acc"), std::nullopt);
}

// A bare name has no path separator and is neither "." nor ".."; resolving
// any other name fails with bad file name; a missing bare name resolves to itself.
TEST(Directory, ResolvesOnlyBareNames) {
    TempDir dir;
    dir.write("report.rep", "");
    const struct {
        const char* name;
        bool bare;
    } cases[] = {{"11-11.ACC", true}, {"A", true}, {"", false}, {".", false}, {"..", false},
                 {"../11-11.ACC", false}, {"/etc/passwd", false}, {"sub/X.REP", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_bare_name(c.name), c.bare) << c.name;
        if (c.bare) continue;
        try {
            platform::resolve_name(c.name, 77);
            ADD_FAILURE() << c.name << " resolved";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.error_number, platform::error::bad_file_name) << c.name;
            EXPECT_EQ(failure.error_location, 77);
        }
    }
    EXPECT_EQ(platform::resolve_name("REPORT.REP", 1), "report.rep");
    EXPECT_EQ(platform::resolve_name("NEW.TRN", 1), "NEW.TRN");
}

// A suffix listing holds the regular files whose names end in the suffix,
// compared without regard to case, in name order.
TEST(Directory, ListsFilesBySuffix) {
    TempDir dir;
    for (const char* name : {"PROFIT.REP", "balance.rep", "Assets.Rep", "11-11.ACC", "REP", "NOTES.REPX"})
        dir.write(name, "");
    std::filesystem::create_directory("FOLDER.REP");
    const std::vector<std::string> expected = {"Assets.Rep", "PROFIT.REP", "balance.rep"};
    EXPECT_EQ(platform::list_files_with_suffix(".REP"), expected);
    EXPECT_TRUE(platform::list_files_with_suffix(".XYZ").empty());
}

}  // namespace
