// The table loader's line rules at the byte level, and what a load does to
// the table that was loaded before.
#include "commands/command_state.h"
#include "commands/text_table.h"
#include "tests/support/test_support.h"

namespace {

// lines() reads every loaded entry back through text_table_line, from 0 to count - 1.
class TextTableTest : public QorvelTest {
 protected:
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < g_commands.text_table.count; i++) out.emplace_back(text_table_line(i));
    return out;
  }
};

// An LF ends a line and a CR just before it is dropped; an empty line ends the table after a lone
// LF but is an entry after CR LF, and a zero byte ends the line inside it and the table at a line
// start.
TEST_F(TextTableTest, SplitsLinesByTheByteRules) {
  struct Row {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"empty file", "", {}},
      {"no final line end", "a\nb", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF empty line ends the table", "a\n\nb\n", {"a"}},
      {"CR LF empty line is an entry", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"first byte LF", "\na\n", {}},
      {"first byte zero", std::string("\0a\n", 3), {}},
      {"only the CR before the end goes", "a\r\r\n", {"a\r"}},
      {"inner CR stays", "a\rb\n", {"a\rb"}},
      {"CR at the end of the data", "ab\r", {"ab"}},
      {"zero inside a line ends it", std::string("ab\0cd\n", 6), {"ab", "cd"}},
      {"zero at a line start ends the table", std::string("ab\n\0cd", 6), {"ab"}},
      {"zero as a second byte cuts the entry", std::string("a\x81\0c\nd\n", 7),
       {"a\x81", "d"}},
      {"LF as a second byte", "\x1b\nb\n", {"\x1b\nb"}},
      {"lead byte last", "ab\x81", {"ab\x81"}},
      {"two-byte characters kept", "\x82\xa0\x82\xa2\r\n\xb1x\n", {"\x82\xa0\x82\xa2", "\xb1x"}},
      {"tabs and blanks kept", " \tx \n", {" \tx "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row reloads table 3 over the last row's table, and every load succeeds, an empty file
    // included.
    write_file("dt/t3.dat", row.file);
    EXPECT_EQ(load_text_table(3), 0);
    EXPECT_EQ(lines(), row.lines);
  }
}

TEST_F(TextTableTest, OutOfRangeLinesAreOneBlank) {
  write_file("dt/t1.dat", "x\ny\n");
  ASSERT_EQ(load_text_table(1), 0);
  EXPECT_STREQ(text_table_line(1), "y");
  // Negative and past-the-end indices, INT32_MIN included, give a single blank.
  for (int32_t n : {2, -1, INT32_MIN}) EXPECT_STREQ(text_table_line(n), " ");
}

TEST_F(TextTableTest, AMissingFileKeepsTheTableAnEmptyOneReplacesIt) {
  EXPECT_STREQ(text_table_line(0), " ");  // nothing loaded yet
  write_file("dt/t1.dat", "x\ny\n");
  ASSERT_EQ(load_text_table(1), 0);
  // A missing file, or a folder under the table's name, returns TEXT_TABLE_NO_FILE and keeps the
  // table loaded before.
  EXPECT_EQ(load_text_table(2), TEXT_TABLE_NO_FILE);
  write_file("dt/t3.dat/inside", "");  // a folder of a table's name is no table
  EXPECT_EQ(load_text_table(3), TEXT_TABLE_NO_FILE);
  EXPECT_EQ(lines(), (std::vector<std::string>{"x", "y"}));
  // An empty file loads and empties the table.
  write_file("dt/t4.dat", "");
  EXPECT_EQ(load_text_table(4), 0);
  EXPECT_EQ(g_commands.text_table.count, 0);
}

TEST_F(TextTableTest, LooksInTheSystemsOwnFolder) {
  write_file("sub/keep", "");
  write_file("dt/t7.dat", "own\n");
  // From the sub folder the table written under the test folder is still found, so the load does
  // not follow the working directory.
  ASSERT_EQ(chdir((dir + "sub").c_str()), 0);
  EXPECT_EQ(load_text_table(7), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"own"});
}

}  // namespace
