// The infix expression evaluator of the calculator's CC form. It reads the
// expression into the one fixed token array, taking every operand's value as
// it reads, then reduces the tokens in place, one precedence level after the
// other. Nothing is allocated, and no slot outside the 257 of `g_tokens` is
// ever read or written: every move stops at an end token, and slot 256 holds
// one whenever 256 tokens were read.
#pragma once

#include <cstdint>

#include "core/state.h"

// Numbered as they index TOKEN_PRECEDENCE.
enum TokenKind : int32_t {
  TOKEN_VALUE = 0,
  TOKEN_OPEN,           // '('
  TOKEN_CLOSE,          // ')'
  TOKEN_PRODUCT,        // '*'
  TOKEN_QUOTIENT,       // '/'
  TOKEN_REMAINDER,      // '%'
  TOKEN_SUM,            // '+'
  TOKEN_DIFFERENCE,     // '-'
  TOKEN_LESS,           // '<'
  TOKEN_GREATER,        // '>'
  TOKEN_LESS_EQUAL,     // '<='
  TOKEN_GREATER_EQUAL,  // '>='
  TOKEN_EQUAL,          // '=='
  TOKEN_NOT_EQUAL,      // '!='
  TOKEN_AND,            // '&&'
  TOKEN_OR,             // '||'
  TOKEN_END,            // behind the last token
  TOKEN_KIND_COUNT
};

struct ExprToken {
  int32_t kind;   // a TokenKind
  int32_t value;  // a value token's operand; an operator step may store a result in any slot
};

constexpr int MAX_TOKENS = 256;              // tokens read; the rest of the text is ignored
constexpr int TOKEN_SLOTS = MAX_TOKENS + 1;  // and room for the end token behind them

// Same order as TokenKind; value and end are never consulted.
extern const int8_t TOKEN_PRECEDENCE[TOKEN_KIND_COUNT];
extern ExprToken g_tokens[TOKEN_SLOTS];

// The value of the zero-terminated expression, or 0 after a reported failure
// (error flag set). `pos`, `length` and `text` are the same afterwards.
int32_t eval_expression(InterpState* state, const char* expression);
// Reduces g_tokens from slot start on; returns the value of slot start.
int32_t reduce_tokens(int32_t start);

// CC expressions compiled once: the calculator's prepared form of CC
// (core/command_table.h). The engine prepares a CC statement the first time
// it meets it and runs the compiled form from then on; the evaluator above
// stays the reference that the compiled form falls back on.
struct CommandTarget;
struct PreparedCommand;
// Compiles the zero-terminated expression (the argument text behind "CC")
// into *out, its steps in the prepared store's room. With a target, the
// compiled form also applies the statement's operator to it (and sets
// stores_target). False when the text must always go through
// eval_expression: it reports whatever the values are (a lone '=', an
// operand that no parser takes, a cell number above 999), or the room is
// full. Allocates nothing.
bool compile_expression(const char* expression, const CommandTarget* target, PreparedCommand* out);
// Runs a compiled expression with the present state: true with *value set to
// what eval_expression would give (or, with a target, that value applied to
// the target); false when an operand or the target would report with the
// present values (an indexed cell or a pointer offset outside the memory),
// and then nothing has changed and the caller runs eval_expression or the
// statement instead. Shows nothing and changes nothing but the target.
bool run_compiled_expression(InterpState* state, const PreparedCommand* prepared, int32_t* value);
