// The command table's prepared forms: which handler offers which preparer,
// and which argument texts each command prepares. A text is prepared when
// its handler can run it without a report for some memory; a text that
// reports whatever the memory holds never is. What a prepared form does is
// compared with its handler in engine_test.cpp.
#include <string>

#include "commands/commands.h"
#include "core/command_table.h"
#include "core/engine.h"
#include "core/messages.h"
#include "tests/support/test_support.h"

namespace {

class CommandTableTest : public QorvelTest {};

TEST_F(CommandTableTest, EachHandlerOffersItsOwnPreparer) {
  EXPECT_EQ(command_preparer(cmd_calc), prepare_calc);
  EXPECT_EQ(command_preparer(cmd_graphics), prepare_graphics);
  EXPECT_EQ(command_preparer(cmd_key), prepare_key);
  EXPECT_EQ(command_preparer(cmd_text), prepare_text);
  EXPECT_EQ(command_preparer(cmd_display), nullptr);
  EXPECT_EQ(command_preparer(cmd_file), nullptr);
  EXPECT_EQ(command_preparer(cmd_sound), nullptr);
  EXPECT_EQ(command_preparer(cmd_unknown), nullptr);
}

TEST_F(CommandTableTest, PreparesTheTextsThatCanRunWithoutAReport) {
  struct Row {
    CommandPreparer prepare;
    const char* args;
    bool is_prepared;
  };
  const Row rows[] = {
      // C: CC, CH and CL with all their operands, CR whatever follows
      {prepare_calc, "C1+2*x", true}, {prepare_calc, "C1=2", false}, {prepare_calc, "Cx1000", false},
      {prepare_calc, "H1,2,3,4,5,6", true}, {prepare_calc, "Ha(i,@,@(1,y,5,6,7", true},
      {prepare_calc, "H1,2,3,4,5", false}, {prepare_calc, "Hx1000,1,1,1,1,1", false},
      {prepare_calc, "H1,2,3,4,5,x(y1000", false}, {prepare_calc, "L1,2,3,4,5", true},
      {prepare_calc, "L1,2,3,4", false}, {prepare_calc, "R", true}, {prepare_calc, "Rx1000", true},
      {prepare_calc, "_C5", false}, {prepare_calc, "c1", false}, {prepare_calc, "", false},
      // G: every form, but not where the handler always rejects
      {prepare_graphics, "A50", true}, {prepare_graphics, "A", false}, {prepare_graphics, "Ax(5", false},
      {prepare_graphics, "B", true}, {prepare_graphics, "B5", true}, {prepare_graphics, "C", true},
      {prepare_graphics, "C1,2,x", true}, {prepare_graphics, "C1,2", false}, {prepare_graphics, "D5", true},
      {prepare_graphics, "D", false}, {prepare_graphics, "F", true}, {prepare_graphics, "M2", true},
      {prepare_graphics, "P", true}, {prepare_graphics, "S800,600", true}, {prepare_graphics, "S800", false},
      {prepare_graphics, "T1,2,\"hi\"", true}, {prepare_graphics, "T1,2\"hi", true},
      {prepare_graphics, "T1,2,x", true}, {prepare_graphics, "T1,2", false},
      {prepare_graphics, "T1,2, \"x\"", false}, {prepare_graphics, "W0", true}, {prepare_graphics, "5", true},
      {prepare_graphics, "n,1,2", true}, {prepare_graphics, "5,1", false}, {prepare_graphics, "1000", false},
      {prepare_graphics, "-1,2,3", false}, {prepare_graphics, "X1", false}, {prepare_graphics, "", false},
      // K never reports
      {prepare_key, "UP", true}, {prepare_key, "Zz", true}, {prepare_key, "", true},
      // T: TG, TB, TBG, TBI, TBS; TL and the box of another letter are read each time
      {prepare_text, "G1,2,3", true}, {prepare_text, "G1,2", false}, {prepare_text, "B2", true},
      {prepare_text, "Bx", true}, {prepare_text, "BG1,y", true}, {prepare_text, "BG1", false},
      {prepare_text, "BI5", true}, {prepare_text, "BI", false}, {prepare_text, "BS@", true},
      {prepare_text, "BX5", false}, {prepare_text, "Bx1000", false}, {prepare_text, "B", false},
      {prepare_text, "L0", false}, {prepare_text, "X5", false}, {prepare_text, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    engine_reset();
    PreparedCommand prepared{};
    EXPECT_EQ(row.prepare(row.args, nullptr, &prepared), row.is_prepared);
    if (row.is_prepared) {
      EXPECT_NE(prepared.run, nullptr);
      EXPECT_FALSE(prepared.stores_target);
    }
  }
}

TEST_F(CommandTableTest, OnlyCCTakesTheStoreOfItsStatementOver) {
  CommandTarget target{{FORM_CELL, 23000, 0}, '+'};
  engine_reset();
  PreparedCommand expression{}, hit{};
  ASSERT_TRUE(prepare_calc("C1+2", &target, &expression));
  EXPECT_TRUE(expression.stores_target);
  ASSERT_TRUE(prepare_calc("H1,2,3,4,5,6", &target, &hit));
  EXPECT_FALSE(hit.stores_target);
}

}  // namespace
