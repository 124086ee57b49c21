// CC expressions compiled once. The evaluator's reduction takes its path from
// the token kinds alone, so running it once over register numbers in place of
// values yields a fixed list of operator steps over registers: every
// leftover slot, trailing operator, operator in slot 0 and the 256-token cut
// come out exactly as in the evaluator, because it is the evaluator's own
// reading and reduction that runs. Steps whose operands are all literals are
// done at compile time, and steps that the result does not depend on are
// dropped (operators have no side effects).
//
// Operands are the one place where a run can differ: an indexed cell or a
// memory reference with an offset can fall outside the memory depending on
// the values, and then the evaluator reports. The compiled form reads its
// operands first (reads have no side effects, so their order is free) and
// gives up before any step when one of them would report; the caller then
// runs the evaluator, which shows the report. Texts that report whatever the
// values are (a lone '=', an operand that no parser takes, a cell number
// above 999) are never compiled.
//
// Everything lives in fixed static arrays: compiling allocates nothing, and a
// text that does not fit is left to the evaluator.
#include <cstdint>

#include "commands/expr.h"
#include "commands/expr_reduce.h"
#include "core/operands.h"

namespace {

constexpr int32_t MAX_EXPRESSIONS = 16384;
constexpr int32_t CODE_ROOM = 131072;
constexpr int32_t REGISTER_ROOM = 262144;
// Operator steps that one reduction may produce before the text is left to
// the evaluator. A well-formed expression has fewer than MAX_TOKENS.
constexpr int32_t MAX_EXPRESSION_STEPS = 4096;

// What an instruction does. The operators keep their TokenKind numbers
// (TOKEN_PRODUCT..TOKEN_OR); the loads and the end follow them.
enum Code : uint8_t {
  // CODE_LOAD + the OperandForm of a variable or memory reference: its value
  // into the target register, the form's a and b in cell and index_cell.
  CODE_LOAD = TOKEN_KIND_COUNT,
  CODE_RETURN = CODE_LOAD + FORM_POINTER_INDEXED + 1,  // the value is register a
};

// One instruction of a compiled expression. Registers are numbered within
// their expression; the values of literals are stored into them at compile
// time and never overwritten.
struct Instruction {
  uint8_t code;        // a Code or an operator's TokenKind
  uint16_t target;     // the register written
  uint16_t a;          // an operator's left side, or CODE_RETURN's register
  uint16_t b;          // an operator's right side
  int32_t cell;        // a load's operand: its a
  int32_t index_cell;  // and its b
};

struct CompiledExpression {
  int32_t first_instruction;  // into g_code
  int32_t first_register;     // into g_registers
};

CompiledExpression g_expressions[MAX_EXPRESSIONS];
Instruction g_code[CODE_ROOM];
int32_t g_registers[REGISTER_ROOM];
int32_t g_expression_count = 0;
int32_t g_code_count = 0;
int32_t g_register_count = 0;

// The compiler's scratch. During the reduction a slot's value is a register
// of the reduction: 0 holds 0, 1..MAX_TOKENS the operands in reading order,
// FIRST_STEP_REGISTER + k the result of step k.
constexpr int32_t FIRST_STEP_REGISTER = MAX_TOKENS + 1;
constexpr int32_t REDUCTION_REGISTERS = FIRST_STEP_REGISTER + MAX_EXPRESSION_STEPS;

struct ReductionStep {
  int32_t kind;
  int32_t a;  // registers of the reduction
  int32_t b;
};

ExprToken g_slots[TOKEN_SLOTS];
OperandCode g_operands[MAX_TOKENS];
ReductionStep g_reduction[MAX_EXPRESSION_STEPS];
bool g_is_constant[REDUCTION_REGISTERS];
int32_t g_constant[REDUCTION_REGISTERS];
bool g_is_live[REDUCTION_REGISTERS];
int32_t g_renamed[REDUCTION_REGISTERS];  // its register in the expression; -1: none yet

// Records each operand; the slot's value is the operand's register. Reads
// have no side effects and the memory does not change during an evaluation,
// so an operand written twice is read once.
struct ClassifyOperand {
  int32_t count = 0;
  bool operator()(const char* t, int32_t* value, int32_t* width) {
    // Read as the evaluator reads it; a text that would report is left to it.
    OperandCode& o = g_operands[count];
    DecodeReading reading;
    *width = read_operand(t, 0, &o, reading);
    if (reading.reports || o.form == FORM_NONE) return false;
    for (int32_t k = 0; k < count; k++) {
      const OperandCode& seen = g_operands[k];
      if (seen.form == o.form && seen.a == o.a && seen.b == o.b) {
        *value = 1 + k;
        return true;
      }
    }
    *value = 1 + count++;
    return true;
  }
};

// Records each operator step; the result goes to a fresh register, unless
// the same operator was applied to the same registers before.
struct RecordStep {
  int32_t count = 0;
  bool is_full = false;
  int32_t operator()(int32_t kind, int32_t a, int32_t b) {
    for (int32_t k = 0; k < count; k++) {
      const ReductionStep& seen = g_reduction[k];
      if (seen.kind == kind && seen.a == a && seen.b == b) return FIRST_STEP_REGISTER + k;
    }
    if (count == MAX_EXPRESSION_STEPS) {
      is_full = true;
      return 0;
    }
    g_reduction[count] = {kind, a, b};
    return FIRST_STEP_REGISTER + count++;
  }
};

// The expression's register for reduction register r; a literal's value is
// stored on first use.
int32_t rename(int32_t r, int32_t first_register, int32_t* register_count) {
  if (g_renamed[r] < 0) {
    g_renamed[r] = (*register_count)++;
    if (g_is_constant[r]) g_registers[first_register + g_renamed[r]] = g_constant[r];
  }
  return g_renamed[r];
}

// An operator instruction, with its kind fixed so that apply_token_operator
// reduces to the one operation.
template <int32_t KIND>
inline void step(const Instruction* in, int32_t* r) {
  r[in->target] = apply_token_operator(KIND, r[in->a], r[in->b]);
}

}  // namespace

int32_t compile_expression(const char* expression) {
  if (g_expression_count == MAX_EXPRESSIONS) return NO_COMPILED_EXPRESSION;
  ClassifyOperand classify;
  if (expr_detail::read_tokens(expression, g_slots, classify) == expr_detail::READ_FAILED) {
    return NO_COMPILED_EXPRESSION;
  }
  RecordStep record;
  int32_t result = expr_detail::reduce_slots(g_slots, 0, record);
  if (record.is_full) return NO_COMPILED_EXPRESSION;
  int32_t operand_count = classify.count;
  int32_t step_count = record.count;
  // Room for the worst case: every operand loaded, every step kept, the
  // return; one register for each and for 0.
  if (g_code_count + operand_count + step_count + 1 > CODE_ROOM ||
      g_register_count + 1 + operand_count + step_count > REGISTER_ROOM) {
    return NO_COMPILED_EXPRESSION;
  }

  // Literals, and the steps over literals alone.
  int32_t registers_used = FIRST_STEP_REGISTER + step_count;
  for (int32_t r = 0; r < registers_used; r++) {
    g_is_constant[r] = false;
    g_is_live[r] = false;
    g_renamed[r] = -1;
  }
  g_is_constant[0] = true;
  g_constant[0] = 0;
  for (int32_t i = 0; i < operand_count; i++) {
    if (g_operands[i].form == FORM_NUMBER) {
      g_is_constant[1 + i] = true;
      g_constant[1 + i] = g_operands[i].a;
    }
  }
  for (int32_t k = 0; k < step_count; k++) {
    const ReductionStep& s = g_reduction[k];
    if (g_is_constant[s.a] && g_is_constant[s.b]) {
      g_is_constant[FIRST_STEP_REGISTER + k] = true;
      g_constant[FIRST_STEP_REGISTER + k] = apply_token_operator(s.kind, g_constant[s.a], g_constant[s.b]);
    }
  }
  // The steps that the result depends on.
  g_is_live[result] = true;
  for (int32_t k = step_count - 1; k >= 0; k--) {
    int32_t target = FIRST_STEP_REGISTER + k;
    if (g_is_live[target] && !g_is_constant[target]) {
      g_is_live[g_reduction[k].a] = true;
      g_is_live[g_reduction[k].b] = true;
    }
  }

  CompiledExpression& e = g_expressions[g_expression_count];
  e.first_instruction = g_code_count;
  e.first_register = g_register_count;
  Instruction* code = g_code + g_code_count;
  int32_t register_count = 0;
  // Every operand that can be refused is read, used or not: its check decides
  // whether the compiled form may run at all.
  for (int32_t i = 0; i < operand_count; i++) {
    const OperandCode& o = g_operands[i];
    if (o.form == FORM_NUMBER || (o.form == FORM_CELL && !g_is_live[1 + i])) continue;
    int32_t target = rename(1 + i, e.first_register, &register_count);
    *code++ = {static_cast<uint8_t>(CODE_LOAD + o.form), static_cast<uint16_t>(target), 0, 0, o.a, o.b};
  }
  for (int32_t k = 0; k < step_count; k++) {
    int32_t target = FIRST_STEP_REGISTER + k;
    if (!g_is_live[target] || g_is_constant[target]) continue;
    const ReductionStep& s = g_reduction[k];
    uint16_t a = static_cast<uint16_t>(rename(s.a, e.first_register, &register_count));
    uint16_t b = static_cast<uint16_t>(rename(s.b, e.first_register, &register_count));
    uint16_t t = static_cast<uint16_t>(rename(target, e.first_register, &register_count));
    *code++ = {static_cast<uint8_t>(s.kind), t, a, b, 0, 0};
  }
  uint16_t value = static_cast<uint16_t>(rename(result, e.first_register, &register_count));
  *code++ = {CODE_RETURN, 0, value, 0, 0, 0};
  g_code_count = static_cast<int32_t>(code - g_code);
  g_register_count += register_count;
  return g_expression_count++;
}

bool run_compiled_expression(const InterpState* state, int32_t id, int32_t* value) {
  if (id < 0 || id >= g_expression_count) return false;
  const Instruction* in = g_code + g_expressions[id].first_instruction;
  int32_t* r = g_registers + g_expressions[id].first_register;
  const int32_t* mem = state->mem;
  // One dispatch per instruction.
  for (;; in++) {
    int32_t cell = 0;
    switch (in->code) {
      case TOKEN_PRODUCT: step<TOKEN_PRODUCT>(in, r); continue;
      case TOKEN_QUOTIENT: step<TOKEN_QUOTIENT>(in, r); continue;
      case TOKEN_REMAINDER: step<TOKEN_REMAINDER>(in, r); continue;
      case TOKEN_SUM: step<TOKEN_SUM>(in, r); continue;
      case TOKEN_DIFFERENCE: step<TOKEN_DIFFERENCE>(in, r); continue;
      case TOKEN_LESS: step<TOKEN_LESS>(in, r); continue;
      case TOKEN_GREATER: step<TOKEN_GREATER>(in, r); continue;
      case TOKEN_LESS_EQUAL: step<TOKEN_LESS_EQUAL>(in, r); continue;
      case TOKEN_GREATER_EQUAL: step<TOKEN_GREATER_EQUAL>(in, r); continue;
      case TOKEN_EQUAL: step<TOKEN_EQUAL>(in, r); continue;
      case TOKEN_NOT_EQUAL: step<TOKEN_NOT_EQUAL>(in, r); continue;
      case TOKEN_AND: step<TOKEN_AND>(in, r); continue;
      case TOKEN_OR: step<TOKEN_OR>(in, r); continue;
      case CODE_LOAD + FORM_CELL: r[in->target] = mem[in->cell]; continue;
// The other loads, each with its form known here, may find their cell
// outside the memory, where the evaluator would report.
#define LOAD(form)                                                              \
  case CODE_LOAD + form:                                                        \
    cell = operand_cell(mem, state->mem_ptr, form, in->cell, in->index_cell);  \
    if (cell < 0) return false;                                                 \
    break;
      LOAD(FORM_INDEXED)
      LOAD(FORM_POINTER)
      LOAD(FORM_POINTER_NUMBER)
      LOAD(FORM_POINTER_CELL)
      LOAD(FORM_POINTER_INDEXED)
#undef LOAD
      case CODE_RETURN: *value = r[in->a]; return true;
      default: return false;
    }
    r[in->target] = mem[cell];
  }
}

void forget_compiled_expressions() {
  g_expression_count = 0;
  g_code_count = 0;
  g_register_count = 0;
}
