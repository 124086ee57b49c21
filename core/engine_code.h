// The engine's instructions: what the decoder (engine_decode.cpp) writes and
// the runner (engine.cpp) reads. One instruction per byte of program text, in
// static storage of which only the used part is ever touched; only positions
// at which statements begin are filled. Argument texts of commands and the
// bracket lists of early returns live in two fixed arenas beside it.
#pragma once

#include <cstdint>

#include "core/operands.h"
#include "core/state.h"

// The instructions, with the fields each one uses. `next` is always where the
// following statement begins when this one runs through, and `position` in
// the comments is the instruction's own position (separators included).
enum Op : uint8_t {
  OP_UNDECODED = 0,  // not met yet (the zero of a cleared entry)
  OP_STEP,           // always left to the reference step: every statement that reports whatever the memory holds
  OP_END,            // separators up to the end of the text: the run stops at `length`
  // A short target cell (ta) and one of the eight operators with a number or
  // a short variable (sa) as source; same order as OPERATOR_BYTES, the
  // variable source of each just behind its number source.
  OP_SET_N, OP_SET_V, OP_ADD_N, OP_ADD_V, OP_SUB_N, OP_SUB_V, OP_MUL_N, OP_MUL_V,
  // OP_DIV_N and OP_MOD_N never have 0 or -1 as their number: those are
  // left to OP_OPERATE_DIV and _MOD.
  OP_DIV_N, OP_DIV_V, OP_MOD_N, OP_MOD_V, OP_LESS_N, OP_LESS_V, OP_MORE_N, OP_MORE_V,
  // 'c=X c<Y c]' and 'c=X c<Y c[' (or 'c>Y') with one short cell c (ta), X
  // and Y numbers or short variables (sa, sb), side by side: sixteen ops,
  // OP_FUSED + the FUSED_ bits below, so that the runner tests none of them.
  // Counts as three statements; run as its first alone ('c=X', ending
  // at `next`) when fewer than three may run before the pump. `scan` is the
  // position of 'c]' or 'c[', which runs as a statement of its own wherever
  // the loop ends, the block is skipped or the stack stands in the way;
  // `aux` is where the statement after it begins.
  OP_FUSED,
  OP_FUSED_LAST = OP_FUSED + 15,
  // 'c=X c+Y' and the like, the way expressions are written in this
  // language: a short cell c (ta) set to X, then one of the eight operators
  // with Y (X and Y as in the ones above), in the order of OPERATOR_BYTES.
  // Counts as two statements; run as 'c=X' alone (ending at `next`) when the
  // batch has room for one only. `aux` is where the statement after both begins.
  OP_PAIR_SET, OP_PAIR_ADD, OP_PAIR_SUB, OP_PAIR_MUL,
  OP_PAIR_DIV, OP_PAIR_MOD, OP_PAIR_LESS, OP_PAIR_MORE,
  OP_LOOP_CLOSE,     // short cell ta, then ']': repeat or end the block; `scan` as OP_END_BLOCK's
  // Any target (tform, ta, tb) and operand source (sform, sa, sb); one for
  // each operator, in the order of OPERATOR_BYTES.
  OP_OPERATE_SET, OP_OPERATE_ADD, OP_OPERATE_SUB, OP_OPERATE_MUL,
  OP_OPERATE_DIV, OP_OPERATE_MOD, OP_OPERATE_LESS, OP_OPERATE_MORE,
  // The same for the commonest pairs of target and source forms (SHAPES),
  // eight ops each in the order of OPERATOR_BYTES, so that their forms are
  // not tested at run time: OP_SHAPED + 8 * the shape's place + operator.
  OP_SHAPED,
  OP_SHAPED_LAST = OP_SHAPED + 8 * 6 - 1,
  OP_OPERATE_COMMAND,  // target, operator `oper`, a command as source: letter sa, text `aux`, compiled id sb
  OP_BARE,           // a target alone: nothing changes; `next` is the byte behind it
  OP_COND,           // target, then '[': enter the block, or go to `scan` (skip_block from `next`)
  OP_CLOSE,          // target, then ']': repeat at the top entry or end the block as OP_END_BLOCK
  OP_OPEN,           // '['
  OP_END_BLOCK,      // ']': drop the top entry and go to `scan` (past an else-part that follows directly)
  OP_RETURN,         // '}'
  OP_EARLY_RETURN,   // '.': replay the bracket list at `aux` in scan_lists, then return or go to `scan`
  OP_CALL,           // '#' with operand (sform, sa, sb): push `next`, go to the label
  OP_CALL_NUMBER,    // '#' with a number sa in 0..LABEL_COUNT - 1
  OP_DEFINE,         // '#' with operand, then '{': the label is `next`; go on at `scan`
  OP_POINTER_SET,    // '@:' with a variable target: mem_ptr = its cell
  OP_POINTER_MOVE,   // '@>' or '@<' (`oper`) with an operand source
  OP_POINTER_STEP,   // '@>' or '@<' with a number: the pointer moves by sa (negated for '@<')
  OP_COMMAND,        // letter sa (0 = 'A') with its argument text at `aux`; for 'CC' a compiled id in sb
  OP_PAST_TEXT,      // at `length` and the byte behind it: the run has left the text
};

// The pairs of target and source forms that have ops of their own, as
// X(name, target form, source form): '@' with a number or a short variable,
// a short variable with '@', '@(k' or 'x(y', and 'x(y' with a number.
#define SHAPES(X)                                   \
  X(pointer_number, FORM_POINTER, FORM_NUMBER)      \
  X(pointer_cell, FORM_POINTER, FORM_CELL)          \
  X(cell_pointer, FORM_CELL, FORM_POINTER)          \
  X(cell_offset, FORM_CELL, FORM_POINTER_NUMBER)    \
  X(cell_indexed, FORM_CELL, FORM_INDEXED)          \
  X(indexed_number, FORM_INDEXED, FORM_NUMBER)

// What the sform of a pair says, and what OP_FUSED + bits of a fused
// instruction says.
constexpr uint8_t FUSED_X_CELL = 1;     // X is a cell, else a number
constexpr uint8_t FUSED_Y_CELL = 2;     // Y is a cell, else a number
constexpr uint8_t FUSED_GREATER = 4;    // 'c>Y', else 'c<Y'
constexpr uint8_t FUSED_COND = 8;       // 'c[', else 'c]'

// The operator bytes in the order of the OP_SET_N .. OP_MORE_V pairs and of
// the OP_OPERATE_ ones.
constexpr char OPERATOR_BYTES[] = "=+-*/%<>";

// A forward scan's end, kept in one int32: a position >= 0 where the scan
// found what it looked for, or ~position (< 0) where it reached the end of
// the text without it.
inline int32_t scan_found(int32_t position) { return position; }
inline int32_t scan_missing(int32_t position) { return ~position; }

struct Instr {
  uint8_t op;     // Op
  uint8_t oper;   // the operator byte ('=', '+', ...), or '>' / '<' of a pointer move
  uint8_t tform;  // OperandForm of the target
  uint8_t sform;  // OperandForm of the source; for the fused ones the FUSED_ bits
  int32_t next;   // where the following statement begins
  int32_t ta, tb; // the target operand
  int32_t sa, sb; // the source operand
  int32_t scan;   // a cached forward scan (scan_found / scan_missing), or a position
  int32_t aux;    // offset of an argument text or a bracket list; a position
};
static_assert(sizeof(Instr) == 32, "two instructions to a cache line");

constexpr int32_t NO_COMMAND_TEXT = -1;

// Room for argument texts: every distinct command statement met in a run,
// each with its zero byte. Two statements may share bytes (a run can land
// inside the argument text of another), so a program can ask for more than
// its own size; when the arena is full, further commands go to the step.
constexpr int32_t ARG_ARENA_SIZE = 2 * PROGRAM_ROOM;
// Room for the bracket lists of early returns: four header entries (count,
// deepest drop, highest rise, net change) and one entry per '[' (its
// position) or ']' (-1) passed. Full: further early returns go to the step.
constexpr int32_t SCAN_LIST_SIZE = PROGRAM_ROOM;

// The engine's per-program data: what the decoder made of the program text,
// which depends on nothing else. engine_reset forgets it all, before a new
// program runs. Static storage, of which only the used part is ever touched.
struct EngineProgram {
  Instr code[PROGRAM_ROOM];            // by text position; filled where statements begin
  char arg_arena[ARG_ARENA_SIZE];      // argument texts of commands, each with its zero byte
  int32_t scan_lists[SCAN_LIST_SIZE];  // the bracket lists of early returns
  int32_t code_end;       // one past the highest position decoded or marked
  int32_t arg_used;       // bytes of arg_arena in use
  int32_t scan_used;      // entries of scan_lists in use
  int32_t marked_length;  // the length whose two positions past the text are marked; 0: none
};

extern EngineProgram g_engine;

// Decodes the statement at position (< length) of the program text into
// g_engine.code[position]. Reads the text up to its terminating zero byte, never
// past it; changes nothing of the state.
void decode_statement(InterpState* state, int32_t position);
// Puts OP_PAST_TEXT at length and at length + 1, the two positions past the
// text that a statement can lead to (a scan that steps over a two-byte
// character at the last byte ends one behind the text), so that going on
// from a statement needs no test of the position. A text of length 0 runs no
// statement and needs no mark.
void mark_text_end(int32_t length);
