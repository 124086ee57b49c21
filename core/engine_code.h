// The engine's instructions: what the decoder (engine_decode.cpp) writes and
// the runner (engine.cpp) reads. One instruction per byte of program text, in
// static storage of which only the used part is ever touched; only positions
// at which statements begin are filled. Argument texts of commands and the
// bracket lists of early returns live in two fixed arenas beside it, and the
// commands' prepared forms in a store of their own.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/command_table.h"
#include "core/operands.h"
#include "core/state.h"

// The one list of the engine's instructions: the enum Op, the runner's
// dispatch (a case or a label each) and OP_NAMES come from ENGINE_OPS, so an
// op is added here and given its handler in engine.cpp, and nowhere else.
// Families of ops are generated: one op per operator (FOR_EACH_OPERATOR in
// core/arith.h, in the order of OPERATOR_BYTES), per fused shape
// (FOR_EACH_FUSED) and per pair of operand forms (SHAPES). The decoder picks
// an op of a family from tables made from the same lists, so nothing depends
// on where an op stands, but for UNDECODED, which must be 0.
//
// The fields each op uses: `next` is always where the following statement
// begins when this one runs through, and `position` in the comments is the
// instruction's own position (separators included).
//   UNDECODED        not met yet (the zero of a cleared entry)
//   STEP             always left to the reference step: every statement that
//                    reports whatever the memory holds
//   END              separators up to the end of the text: the run stops at `length`
//   SET_N .. MORE_V  a short target cell (ta) and one operator with a number
//                    (_N) or a short variable (_V) as source (sa). DIV_N and
//                    MOD_N never have 0 or -1 as their number: those are left
//                    to OPERATE_DIV and OPERATE_MOD.
//   FUSED_0 .. _15   'c=X c<Y c]' and 'c=X c<Y c[' (or 'c>Y') with one short
//                    cell c (ta), X and Y numbers or short variables (sa, sb):
//                    one op for each value of the FUSED_ bits below, so that
//                    the runner tests none of them. Counts as three statements; runs as its
//                    first alone ('c=X', ending at `next`) when fewer than
//                    three may run before the pump. `scan` is the position of
//                    'c]' or 'c[', which runs as a statement of its own
//                    wherever the loop ends, the block is skipped or the stack
//                    stands in the way; `aux` is where the statement after it
//                    begins.
//   PAIR_SET .. _MORE 'c=X c+Y' and the like, the way expressions are written
//                    in this language: a short cell c (ta) set to X, then one
//                    operator with Y (X and Y as above, which sform says with
//                    FUSED_X_CELL and FUSED_Y_CELL). Counts as two statements;
//                    runs as 'c=X' alone (ending at `next`) when the batch has
//                    room for one only. `aux` is where the statement after
//                    both begins.
//   LOOP_CLOSE       short cell ta, then ']': repeat or end the block; `scan`
//                    as END_BLOCK's
//   OPERATE_SET .. _MORE  any target (tform, ta, tb) and operand source
//                    (sform, sa, sb), one op per operator
//   <shape>_SET .. _MORE  the same for the commonest pairs of target and
//                    source forms (SHAPES), so that their forms are not tested
//                    at run time
//   OPERATE_COMMAND  target, operator `oper`, a command as source: letter sa,
//                    text `aux`, prepared form sb
//   STORE_COMMAND    the same, with a prepared form that applies the operator
//                    to the target itself
//   BARE             a target alone: nothing changes; `next` is the byte behind it
//   COND             target, then '[': enter the block, or go to `scan`
//                    (skip_block from `aux`, made at the first skip)
//   CLOSE            target, then ']': repeat at the top entry or end the
//                    block as END_BLOCK
//   OPEN             '['
//   END_BLOCK        ']': drop the top entry and go to `scan`: `next`, or past
//                    an else-part that follows directly (skip_block from
//                    `aux`, made at the first skip)
//   RETURN           '}'
//   EARLY_RETURN     '.': replay the bracket list at `aux` in scan_lists, then
//                    return or go to `scan`
//   CALL             '#' with operand (sform, sa, sb): push `next`, go to the label
//   CALL_NUMBER      '#' with a number sa in 0..LABEL_COUNT - 1
//   DEFINE           '#' with operand, then '{': the label is `next`; go on at `scan`
//   POINTER_SET      '@:' with a variable target: mem_ptr = its cell
//   POINTER_MOVE     '@>' or '@<' (`oper`) with an operand source
//   POINTER_STEP     '@>' or '@<' with a number: the pointer moves by sa
//                    (negated for '@<')
//   COMMAND          letter sa (0 = 'A') with its argument text at `aux` and
//                    its prepared form sb
//   PAST_TEXT        at `length` and the byte behind it: the run has left the text
#define ENGINE_OPS(X)                 \
  X(UNDECODED)                        \
  X(STEP)                             \
  X(END)                              \
  FOR_EACH_OPERATOR(OPS_SHORT, X)     \
  FOR_EACH_FUSED(OPS_FUSED, X)        \
  FOR_EACH_OPERATOR(OPS_PAIR, X)      \
  X(LOOP_CLOSE)                       \
  FOR_EACH_OPERATOR(OPS_OPERATE, X)   \
  SHAPES(OPS_SHAPE, X)                \
  X(OPERATE_COMMAND)                  \
  X(STORE_COMMAND)                    \
  X(BARE)                             \
  X(COND)                             \
  X(CLOSE)                            \
  X(OPEN)                             \
  X(END_BLOCK)                        \
  X(RETURN)                           \
  X(EARLY_RETURN)                     \
  X(CALL)                             \
  X(CALL_NUMBER)                      \
  X(DEFINE)                           \
  X(POINTER_SET)                      \
  X(POINTER_MOVE)                     \
  X(POINTER_STEP)                     \
  X(COMMAND)                          \
  X(PAST_TEXT)

// The sixteen fused shapes, as F(args..., bits) with the FUSED_ bits below.
#define FOR_EACH_FUSED(F, ...)                                                  \
  F(__VA_ARGS__, 0) F(__VA_ARGS__, 1) F(__VA_ARGS__, 2) F(__VA_ARGS__, 3)       \
  F(__VA_ARGS__, 4) F(__VA_ARGS__, 5) F(__VA_ARGS__, 6) F(__VA_ARGS__, 7)       \
  F(__VA_ARGS__, 8) F(__VA_ARGS__, 9) F(__VA_ARGS__, 10) F(__VA_ARGS__, 11)     \
  F(__VA_ARGS__, 12) F(__VA_ARGS__, 13) F(__VA_ARGS__, 14) F(__VA_ARGS__, 15)

// The pairs of target and source forms that have ops of their own, as
// F(args..., name, target form, source form): '@' with a number or a short
// variable, a short variable with '@', '@(k' or 'x(y', and 'x(y' with a
// number.
#define SHAPES(F, ...)                                          \
  F(__VA_ARGS__, POINTER_NUMBER, FORM_POINTER, FORM_NUMBER)     \
  F(__VA_ARGS__, POINTER_CELL, FORM_POINTER, FORM_CELL)         \
  F(__VA_ARGS__, CELL_POINTER, FORM_CELL, FORM_POINTER)         \
  F(__VA_ARGS__, CELL_OFFSET, FORM_CELL, FORM_POINTER_NUMBER)   \
  F(__VA_ARGS__, CELL_INDEXED, FORM_CELL, FORM_INDEXED)         \
  F(__VA_ARGS__, INDEXED_NUMBER, FORM_INDEXED, FORM_NUMBER)

// The names of each family's ops, given to X.
#define OPS_SHORT(X, name, byte) X(name##_N) X(name##_V)
#define OPS_FUSED(X, bits) X(FUSED_##bits)
#define OPS_PAIR(X, name, byte) X(PAIR_##name)
#define OPS_OPERATE(X, name, byte) X(OPERATE_##name)
#define OPS_SHAPE(X, shape, target_form, source_form) FOR_EACH_OPERATOR(OPS_SHAPED, X, shape)
#define OPS_SHAPED(X, shape, name, byte) X(shape##_##name)

#define OP_ENUM_ENTRY(name) OP_##name,
enum Op : uint8_t { ENGINE_OPS(OP_ENUM_ENTRY) };
#undef OP_ENUM_ENTRY
static_assert(OP_UNDECODED == 0, "a cleared instruction is undecoded");

#define OP_COUNT_ONE(name) +1
constexpr int32_t OP_COUNT = 0 ENGINE_OPS(OP_COUNT_ONE);
#undef OP_COUNT_ONE

// Each op's name as ENGINE_OPS spells it, for debugging and tests.
extern const char* const OP_NAMES[OP_COUNT];

// What the sform of a pair says, and what the bits of a fused op say.
constexpr uint8_t FUSED_X_CELL = 1;     // X is a cell, else a number
constexpr uint8_t FUSED_Y_CELL = 2;     // Y is a cell, else a number
constexpr uint8_t FUSED_GREATER = 4;    // 'c>Y', else 'c<Y'
constexpr uint8_t FUSED_COND = 8;       // 'c[', else 'c]'

// A forward scan's end, kept in one int32: a position >= 0 where the scan
// found what it looked for, or ~position (< 0) where it reached the end of
// the text without it.
inline int32_t scan_found(int32_t position) { return position; }
inline int32_t scan_missing(int32_t position) { return ~position; }
// A skip not yet made: the scan of a block is left to the first time the
// block is skipped, so that decoding stays linear however deep blocks nest
// (a block that is entered is never scanned). No position has it as its
// scan_missing: it would lie at INT32_MAX.
constexpr int32_t NOT_SCANNED = INT32_MIN;

struct Instr {
  uint8_t op;     // Op
  uint8_t oper;   // the operator byte ('=', '+', ...), or '>' / '<' of a pointer move
  uint8_t tform;  // OperandForm of the target
  uint8_t sform;  // OperandForm of the source; for the fused ones the FUSED_ bits
  int32_t next;   // where the following statement begins
  int32_t ta, tb; // the target operand
  int32_t sa, sb; // the source operand
  int32_t scan;   // a cached forward scan (scan_found / scan_missing, NOT_SCANNED), or a position
  int32_t aux;    // offset of an argument text or a bracket list; a position; where a skip begins
};
static_assert(sizeof(Instr) == 32, "two instructions to a cache line");

constexpr int32_t NO_COMMAND_TEXT = -1;
constexpr int32_t NOT_PREPARED = -1;  // a command whose handler runs with its text every time

// Room for argument texts: every distinct command statement met in a run,
// each with its zero byte. Two statements may share bytes (a run can land
// inside the argument text of another), so a program can ask for more than
// its own size; when the arena is full, further commands go to the step.
constexpr int32_t ARG_ARENA_SIZE = 2 * PROGRAM_ROOM;
// Room for the bracket lists of early returns: four header entries (count,
// deepest drop, highest rise, net change) and one entry per '[' (its
// position) or ']' (-1) passed. Full: further early returns go to the step.
constexpr int32_t SCAN_LIST_SIZE = PROGRAM_ROOM;
// Room for the prepared forms of commands, one per command statement met,
// and for the data they keep (an expression's steps), in 8-byte words.
// Either full: further commands run through their handlers.
constexpr int32_t PREPARED_COMMAND_COUNT = 32768;
constexpr int32_t PREPARED_ROOM_WORDS = 262144;

// The engine's per-program data: what the decoder made of the program text,
// which depends on nothing else. engine_reset forgets it all, before a new
// program runs. Static storage, of which only the used part is ever touched.
struct EngineProgram {
  Instr code[PROGRAM_ROOM];            // by text position; filled where statements begin
  char arg_arena[ARG_ARENA_SIZE];      // argument texts of commands, each with its zero byte
  int32_t scan_lists[SCAN_LIST_SIZE];  // the bracket lists of early returns
  PreparedCommand prepared[PREPARED_COMMAND_COUNT];  // the commands' prepared forms
  uint64_t prepared_room[PREPARED_ROOM_WORDS];       // the data that they keep
  int32_t code_end;       // one past the highest position decoded or marked
  int32_t arg_used;       // bytes of arg_arena in use
  int32_t scan_used;      // entries of scan_lists in use
  int32_t marked_length;  // the length whose two positions past the text are marked; 0: none
  int32_t prepared_used;  // entries of prepared in use
  int32_t room_used;      // words of prepared_room in use
};

extern EngineProgram g_engine;

// Decodes the statement at position (< length) of the program text into
// g_engine.code[position]. Reads the text up to its terminating zero byte, never
// past it; changes nothing of the state.
void decode_statement(InterpState* state, int32_t position);
// The skip of a block by the instruction in (COND, CLOSE, LOOP_CLOSE,
// END_BLOCK) whose `scan` is NOT_SCANNED: skip_block from `aux`, kept in
// `scan` for every later skip. Reads the program text; changes nothing of
// the state.
void scan_block_skip(InterpState* state, Instr* in);
// Puts OP_PAST_TEXT at length and at length + 1, the two positions past the
// text that a statement can lead to (a scan that steps over a two-byte
// character at the last byte ends one behind the text), so that going on
// from a statement needs no test of the position. A text of length 0 runs no
// statement and needs no mark.
void mark_text_end(int32_t length);
