// Paths as the file system names them, in UTF-8: a program, and the
// interpreter itself, in folders whose names are not ASCII, and the boxes
// that name such a path.
#include <cstdio>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

using Paths = E2eTest;

// Each name has a byte in 0x81..0x9F or 0xE0..0xFC just before its '/', where
// a Shift-JIS reading of the path would take the separator for part of it.
const std::string TESUTO = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";  // テスト
const std::string A = "\xE3\x81\x82";                               // あ
const std::string CAFE = "cafe\xCC\x81";                            // café, the accent apart

TEST_F(Paths, ProgramInANonAsciiFolderRunsAndItsCleanedFileLandsThere) {
  for (const std::string& folder : {TESUTO, A, CAFE}) {
    SCOPED_TRACE(folder);
    write_file(folder + "/prog.txt", "D5;  x = 1");
    expect_ending(run_args("'" + folder + "/prog.txt'"), "5\n");
    EXPECT_EQ(read_file(folder + "/tmp_prog.txt.txt"), "D5;x=1");
  }
}

// The interpreter's own folder holds debug.ini, the text tables and the data
// files; only that folder has them, so a wrong own folder shows the question
// and "Error: Text Open = 0".
TEST_F(Paths, InterpreterInAJapaneseFolderFindsDebugIniAndDtBesideIt) {
  std::remove((dir + "debug.ini").c_str());
  write_file(A + "/debug.ini", "");
  write_file(A + "/dt/t0.dat", "first\r\nsecond\r\n");
  write_file(A + "/prog.txt", "n=TL0; Dn; @:n F1; FW1; FC;");
  ASSERT_EQ(std::system(("cp '" + dir + "qorvel' '" + dir + A + "/qorvel'").c_str()), 0);
  expect_ending(run_in(A, "prog.txt"), "2\n");
  EXPECT_EQ(read_file(A + "/dt/file1.dat"), std::string("\x02\0\0\0", 4));
}

// Box texts are Shift-JIS; headless their bytes are printed as they stand.
// Under the plain C locale (a machine with no locale set) names are UTF-8.
TEST_F(Paths, TheQuestionAndNotFileShowAJapanesePathInShiftJis) {
  std::remove((dir + "debug.ini").c_str());
  const std::string shown = "\x83\x65\x83\x58\x83\x67/missing.txt";
  expect_ending(run_args("'" + TESUTO + "/missing.txt'", "LC_ALL=C"),
                "Program file : " + shown + "\n\nFull screen mode?\nError: Not file [ " + shown +
                    " ]\n");
}

}  // namespace
