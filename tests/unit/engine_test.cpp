// The engine against the reference step. Each program runs once through the
// main loop (the engine) and once through `step` alone (step_statements, the
// reference build's main loop), both pumping messages after every 101st
// statement; the two runs must end in the same state, byte for byte (stack
// entries above the depth included), with the same boxes and the same kit
// calls in the same order.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/engine.h"
#include "core/engine_code.h"
#include "core/host.h"
#include "core/step.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

struct Outcome {
  int32_t pos, mem_ptr, depth, error;
  std::vector<int32_t> mem, stack, labels;
  std::vector<std::string> boxes, calls;
};

class EngineTest : public QorvelTest {
 protected:
  Outcome outcome() const {
    return Outcome{state->pos,
                   state->mem_ptr,
                   state->depth,
                   state->error,
                   std::vector<int32_t>(state->mem, state->mem + MEM_CELLS),
                   std::vector<int32_t>(state->stack, state->stack + STACK_SIZE),
                   std::vector<int32_t>(state->labels, state->labels + LABEL_COUNT),
                   fake().boxes,
                   fake().calls};
  }
  // A fresh start for each run: the fake, the commands' globals and images
  // (image 5 there, the others missing), the state.
  void start(const std::string& program) {
    fake_reset();
    fake().close_at_pump = 10000;  // a program that never ends stops after about 1,000,000 statements
    fake().keys_down = {0xC8};     // the up arrow
    fake().mouse_x = 17;
    reset_run_state();
    for (int32_t& image : g_images) image = -1;
    g_images[5] = 77;
    g_font = 0;
    set_program(program);
  }
  Outcome run_engine(const std::string& program) {
    start(program);
    run_statements(state);
    return outcome();
  }
  Outcome run_step_alone(const std::string& program) {
    start(program);
    step_statements(state);
    return outcome();
  }
  // The engine's outcome, after comparing it with the reference's.
  Outcome expect_same(const std::string& program) {
    SCOPED_TRACE(program);
    Outcome engine = run_engine(program);
    Outcome reference = run_step_alone(program);
    EXPECT_EQ(engine.pos, reference.pos);
    EXPECT_EQ(engine.mem_ptr, reference.mem_ptr);
    EXPECT_EQ(engine.depth, reference.depth);
    EXPECT_EQ(engine.error, reference.error);
    EXPECT_TRUE(engine.mem == reference.mem) << "memory differs";
    EXPECT_TRUE(engine.stack == reference.stack) << "stack differs";
    EXPECT_TRUE(engine.labels == reference.labels) << "labels differ";
    EXPECT_EQ(engine.boxes, reference.boxes);
    EXPECT_TRUE(engine.calls == reference.calls) << "kit calls differ";
    return engine;
  }
};

TEST_F(EngineTest, OperatorsOnEveryTargetAndSourceForm) {
  const char* programs[] = {
      // every operator, with a number and with a variable as source, in a loop
      "a=7b=3i=0[x=ax+bx-1x*bx/by=ax%by+iz=ax<bw=ax>bi+1c=ic<4c]",
      "a=-7b=2x=ax/by=ax%b",
      // numbers of nine, ten, eleven and twelve digits; cell numbers of four digits
      "x=123456789y=2147483648z=99999999999w0999=5v=0007u=-99999999999t=000000000001",
      "x=9y0=x y999+x y1000=1",
      // division by zero, and the one quotient beyond 32 bits
      "x=7x/0y=7y%0m=-1x=-2147483647x-1x/my=-2147483647y-1y%m",
      "x=-2147483647x-1x/-1y=-2147483647y-1y%-1z=7z/-1w=-9w%-1v=-9v/2u=-9u%2t=9t%-2",
      "x=2147483647x+1y=65536y*y",
      // indexed targets and sources, in and out of the memory
      "i=3a(i=5b=a(i c(i+a(i a(i<9 a(i9=1",
      "i=-1a(i=5",
      "i=-1b=a(i",
      "i=26000a(i]",
      "i=1000z(i[x=1]",
      "j=2i(j=7a(i2=4y=a(i2",
      // the pointer forms as targets and sources
      "@:b@=5@+@@(1=3@(2=@(1x=@(-1000i=2@(i=9@(a(i=4y=@(i",
      "@:a@(-1=1",
      "@:z999@(1=1",
      "@:z999x=@(1",
      "i=-26000@:z999@(i=1@(i(j=2",
      "j=5i(j=-1@(i(j=1",
      // every operator on the forms that have ops of their own: '@' with a
      // number and a variable, a variable with '@', '@(k' and 'x(y', 'x(y'
      // with a number; in and out of the memory
      "@:b@=7@+3@-1@*5@/4@%5@<9@>0x=2@=9@+x@-x@*x@/x@%x@<x@>x",
      "@:b@=-7x=10x=@x+@x-@x*@x/@x%@x<@x>@",
      "@:b@=3@(1=-9@(-1=2x=1x=@(1x+@(1x-@(-1x*@(1x/@(-1x%@(-1x<@(1x>@(1",
      "@:a x+@(-1",
      "i=3a(i=5j=4a(j=-2x=a(ix+a(ix-a(jx*a(ix/a(jx%a(ix<a(jx>a(i",
      "i=4a(i=9a(i+2a(i-1a(i*3a(i/2a(i%5a(i<9a(i>1a(i=0a(i/0",
      "i=26000x=a(i",
      "i=-1a(i+1",
      // operands that always report: Mem number, '(' without a letter, '@(' without an operand
      "x(y1000=1x=2",
      "x1000=1",
      "x(5=1",
      "x=y(",
      "@(@=1",
      "x=@(",
      "x=,",
      "x=1x,",
      "3=x",
      "a=3a<b]",
      "x=-5y=-z=1;;;w=2 q=3",
      ";;;",
  };
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, BlocksLoopsAndSkippedText) {
  const char* programs[] = {
      "i=3[i-1i][x=1]y=2",
      "i=1i]",
      "i=0i]",
      "[i+1c=ic<3c];[j=5]",
      "x=1x[y=1][z=1][w=1]",
      "x=0x[y=1][z=1][w=1]",
      "x=0x[y=\"]\"z=1]w=2",
      "x=0x[y=1",             // a false block without its ']'
      "x=1x[y=1][z=2",        // an else-part without its ']'
      "[x=0x][y=1",           // a loop ending before an else-part without its ']'
      "]x=1",                 // a block end on an empty stack
      "x=1x]",                // a loop close on an empty stack
      "@:c@=0@[x=1]@=2@[y=1]@]",
      "i=0@:i@(0<5@(0]",
      "i=0j=0[k=0[k+1j+1c=kc<7c]i+1c=ic<9c]",
      "c=1c[c=0c]x=2",
      // a loop close whose compare reads its own cell, and one on another target
      "c=0[c+1c=cc<cc]d=1[c=2c<9d]",
      // the fused compare with X and Y as numbers or cells, '<' and '>', closing
      // a loop or opening a block, true and false
      "y=5[y-1c=2c<yc]y=0[y+1c=4c>yc]i=0[i-1c=ic>-3c][x+1c=5c<3c]x=1[c=1c>3c]",
      "c=5c>3c[x=1]c=1c<3c[y=1]c=5c<3c[z=1]c=1c>3c[w=1]",
      "a=1b=2c=ac<bc[x=1]c=ac>bc[y=1]c=bc>ac[z=1]c=ac<3c[w=1]c=5c>bc[v=1]c=ac>9c[u=1]",
  };
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, SubroutinesAndEarlyReturns) {
  const char* programs[] = {
      "#1{x+1}i=0[#1i+1c=ic<3c]",
      "#5x=1",                                // a call before the definition: from 0 again
      "n=3#n{x+1}#n#n",
      "#-1",
      "#1000",
      "#999{x+1}#0{y+1}#999#0#999",
      "#1{#1}#1",                             // calls until the stack is full
      "i=-1#a(i",
      "#1{x=1",                               // a definition without its '}'
      "}",
      "x=0x[#2{y=1}]#2",                      // a definition in a skipped block
      "#1{a=1a[b=1b[.]]x=9}#1y=2",           // an early return inside two blocks
      "#1{.[y=5;\";}#1z=1",                   // the scan takes a '[' inside quotes
      "#1{.D\"[DA;\";}#1",                    // and lands inside a command's text
      ".[[]]",
      ".]]}",                                 // drops on an empty stack
      "[.}",
      "x=1.",
      "#1{c=nc<2c[f=n.]@>1@=nn-1#1@>1@=fn=@(-1n-2#1f+@@<2}@:an=10#1",
  };
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, FullStack) {
  const char* programs[] = {
      "#1{#1}#1",    // a call finds the stack full
      "[#1{[#1}#1",  // '[' finds it full
      // 131,072 nested calls, each but the last inside a block: the scan of
      // the deepest call's early return finds the stack full
      "[#1{a+1b=ab<131072b[#1].[}#1",
      "#5",          // a call of a subroutine not yet defined runs the program again
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    Outcome engine = expect_same(program);
    ASSERT_FALSE(engine.boxes.empty());
    EXPECT_EQ(engine.boxes[0], "Error: Stack over");
  }
}

TEST_F(EngineTest, PointerMoves) {
  const char* programs[] = {
      "@:b@>2@<1@>a",
      "@:b@<-1@>-1@<30@>999",                  // by numbers, back and on, the last one out
      "@:a@<1",
      "@:b@>2147483647",
      "@:b@<-2147483648",
      "@:z999@>1",
      "@<1",
      "@:z998i=2@>i",
      "i=-26000@:i(i",
      "@:x(5",
      "@>",
      "@:",
      "i=1@:a(i@>@",
  };
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, CommandsAsStatementsAndValues) {
  const char* programs[] = {
      "x=5Dx;D\"text\";Dy",
      "x=CC(1+2)*3;y+CC x*x;z=CC(1+;w=CC 7/0;",
      "i=0[x=CCi*3+i/5;s+x i+1c=ic<300c]",
      "CC a(b;",                              // reports inside the expression
      "x=CR;y=CR;z*CR;",
      "x=9x=CL0,0,10,10,1;y+CL0,0,3,4,2;",
      "x+CH1,1,0,0,5,5;",
      "k=KML;m=KMX;QZ;",
      "i=0[k=KML;i+1c=ic<500c]",              // kit calls between the pumps
      "x=A;",
      "D",
      "x=D",
      "DX;y=1;;",
      "i=0[TC;TA\"ab\";x=TBIi;i+1c=ic<5c]",
  };
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, PreparedCommandsRunAsTheirHandlers) {
  // Each in a loop, so that its prepared form runs after the first round.
  const char* programs[] = {
      // CC as a statement and as the source of every operator, on every target form
      "i=1j=2k=3[CCi*2;a(i=CCi*3+1;w+CCa(i;@:b@-CCi;@(2*CC2;@(k/CCi;@(k(j%CCi+1;@(k(j/CC0;"
      "t<CCi;u>CCi;v=CC7;v+CCw;v=CCa(i;i+1c=ic<5c]",
      // CH and CL with every operand form; CR; K
      "@:a@=4i=0[h=CHi,@,0,0,3,3;s+h x=CLi,@(1,10,a(i,2;y+CHx,y,b(i,0,4,4;i+1c=ic<5c]",
      "i=0[x=CR;z+CR;k=KUP;k+KDW;m=KMX;KSh;i+1c=ic<3c]",
      // every G form
      "i=0[GA50;GB;GC;GC1,2,i;GDi;GF;GM2;GP;GW0;GT1,2,\"hi\";GTi,2,i;GT3,4\"x;y\";G5;G5,i,3;G6;"
      "i+1c=ic<3c]",
      "i=0[GS800,600;GC;i+1c=ic<2c]",
      // TG, TB, TBG, TBI, TBS, with TL and another letter read every time
      "TL0;i=0[TB0;x=TBIi;y=TBS1;TG1,i,2;TBG3,4;v=TG0,1,1;TL0;TX5;i+1c=ic<3c]",
  };
  write_file("dt/t0.dat", "Score: $ of $\nline $ one\n");
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, PreparedCommandsDeclineWhereTheirHandlersReport) {
  const char* programs[] = {
      // an indexed operand, a pointer offset or the target leaving the memory after some rounds
      "i=0[x=CCa(i+1;i+9000c=ic<40000c]",
      "@:z990i=0[x=CC@(i;i+3c=ic<30c]",
      "i=0[a(i=CC1;i+9000c=ic<40000c]",
      "@:z990i=0[@(i+CC2;i+3c=ic<30c]",
      "i=0[h=CHa(i,0,0,0,1,1;i+9000c=ic<40000c]",
      "i=0[h=CL0,0,1,a(i,1;i+9000c=ic<40000c]",
      "i=0[GAa(i;i+9000c=ic<40000c]",
      "i=0[GTa(i,1,\"t\";i+9000c=ic<40000c]",
      "i=0[GT1,1,a(i;i+9000c=ic<40000c]",
      "n=0[Gn,1,1;n+400c=nc<2000c]",  // an image number that leaves 0..999
      "i=0[TBa(i;i+9000c=ic<40000c]",
      "i=0[TBIa(i;i+9000c=ic<40000c]",
      // texts that report every time: never prepared
      "CH1,2;", "CL1,2,3,4;", "x=CHx1000,1,1,1,1,1;", "C_;", "Cc;", "GC1,2;", "GA;", "GT1,2;",
      "G1000;", "G5,1;", "GX1;", "TB;", "TBX5;", "T;", "TL100;", "x=CC1=2;", "x(y1000=CC1;",
  };
  write_file("dt/t0.dat", "a\nb\n");
  for (const char* program : programs) expect_same(program);
}

TEST_F(EngineTest, CommandsBeyondAFullPreparedStoreRunThroughTheirHandlers) {
  // More command statements than the store has entries for, each met twice.
  std::string body;
  for (int32_t n = 0; n < PREPARED_COMMAND_COUNT + 500; n++) body += n % 2 == 0 ? "x+CCy+1;" : "y+CH1,1,0,0,x,9;";
  expect_same("x=1i=0[" + body + "i+1c=ic<2c]");
}

// A handler that counts its calls and answers 7.
int g_replacement_calls = 0;
int32_t replacement(InterpState*, const char*) {
  g_replacement_calls++;
  return 7;
}

TEST_F(EngineTest, APreparedFormRunsOnlyWithTheHandlerThatMadeIt) {
  // Two statements before the loop, eight in each of its 400 rounds, four of
  // them commands. The handlers are replaced before the run, or after 30
  // rounds, when the texts have been prepared with the installed ones: every
  // command after the change reaches the new handler.
  const char* program = "i=0[x=CC1+2;y+CH1,1,0,0,5,5;G5,1,2;KUP;i+1c=ic<400c]";
  for (int32_t rounds_before : {0, 30}) {
    SCOPED_TRACE(rounds_before);
    start(program);
    install_commands(state);
    if (rounds_before > 0) {
      ASSERT_TRUE(engine_run(state, 2 + 8 * rounds_before));
    }
    ASSERT_EQ(var('i'), rounds_before);
    for (char letter : {'C', 'G', 'K'}) state->handlers[letter - 'A'] = replacement;
    g_replacement_calls = 0;
    while (engine_run(state, PUMP_COUNT_LIMIT + 1)) {
    }
    EXPECT_EQ(var('i'), 400);
    EXPECT_EQ(var('x'), 7);
    EXPECT_EQ(var('y'), rounds_before + 7 * (400 - rounds_before));
    EXPECT_EQ(g_replacement_calls, 4 * (400 - rounds_before));
  }
  install_commands(state);
}

TEST_F(EngineTest, PumpAfterEvery101stStatementWithFusedStatements) {
  // Statements run as one instruction (a loop close with its compare, a
  // compare before a block, a pair) cross the pump at every offset: the
  // statements before the loop shift where each batch ends.
  std::string prefix;
  for (int shift = 0; shift < 4; shift++) {
    expect_same(prefix + "i=0[k=KML;i+1c=ic<400c]");
    expect_same(prefix + "i=0[i+1c=ic<400c]k=KML;");
    expect_same(prefix + "i=0[k=KML;t=it*3t%7s+tu=5u<iu[k=KMR;]i+1c=400c>ic]");
    expect_same(prefix + "i=0[k=KML;t=it/0t=1t<2t[]i+1c=ic<400c]");
    prefix += "z=1";
  }
}

TEST_F(EngineTest, DeeplyNestedBlocksRunInTimeLinearInTheirSize) {
  // 250,000 blocks nested in a loop: all entered in its first round, skipped
  // whole in its second. Each block's end is looked for once, when it is
  // first skipped; looking for it at each block's first run took minutes for
  // as many (5.4 s for 60,000). Both runs here take some milliseconds.
  const int32_t depth = 250000;
  std::string program = "k=2[k-1";
  for (int32_t i = 0; i < depth; i++) program += "k[";
  program += std::string(depth, ']') + "k]D7;";
  auto started = std::chrono::steady_clock::now();
  Outcome engine = expect_same(program);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(engine.boxes, std::vector<std::string>{"7"});
  EXPECT_LT(seconds, 20.0);
}

TEST_F(EngineTest, CommonStatementsDecodeToTheirOwnOps) {
  // The forms that loops and expressions are made of run as ops that test
  // nothing they need not; the differential tests cannot see one of them
  // fall back to a general op or to the step.
  struct Row {
    const char* statement;
    const char* op;
  } rows[] = {
      {"x=1", "SET_N"},
      {"x%y", "MOD_V"},
      {"x/-1", "OPERATE_DIV"},                // the divisors 0 and -1 test
      {"c=ic<4c]", "FUSED_1"},                // a loop close: X a cell, '<'
      {"c=5c>yc[", "FUSED_14"},               // a block: Y a cell, '>'
      {"t=it*3", "PAIR_MUL"},
      {"@=5", "POINTER_NUMBER_SET"},
      {"x+@(1", "CELL_OFFSET_ADD"},
      {"a(i>0", "INDEXED_NUMBER_MORE"},
      {"@(i=1", "OPERATE_SET"},
      {"x(y1000=1", "STEP"},                  // reports whatever the memory holds
      {"#3", "CALL_NUMBER"},
      {"@<2", "POINTER_STEP"},
      {"c]", "LOOP_CLOSE"},
      {"x=CC1+2;", "STORE_COMMAND"},          // the expression stores into x itself
      {"x=CH1,1,0,0,2,2;", "OPERATE_COMMAND"},
      {"GF;", "COMMAND"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statement);
    start(row.statement);
    decode_statement(state, 0);
    EXPECT_STREQ(OP_NAMES[g_engine.code[0].op], row.op);
  }
}

TEST_F(EngineTest, NextProgramIsReadAfresh) {
  run_engine("x=1y=2");
  run_engine("x=4x+3");
  EXPECT_EQ(var('x'), 7);
  EXPECT_EQ(var('y'), 0);
  // A command at the same position with another text.
  run_engine("x=7Dx;");
  EXPECT_EQ(fake().boxes, std::vector<std::string>{"7"});
  run_engine("y=8Dy;");
  EXPECT_EQ(fake().boxes, std::vector<std::string>{"8"});
}

}  // namespace
