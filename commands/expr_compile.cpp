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
// (TOKEN_PRODUCT..TOKEN_OR); the loads and the end follow them. The loads
// are also the forms of the operands.
enum Code : uint8_t {
  CODE_LOAD_CELL = TOKEN_KIND_COUNT,  // 'x', 'x12': cell
  CODE_LOAD_INDEXED,                  // 'x(y3': cell + mem[index_cell], refused outside the memory
  CODE_LOAD_POINTER,                  // '@': mem_ptr
  CODE_LOAD_POINTER_OFFSET,           // '@(5': mem_ptr + cell, wrapping; refused outside
  CODE_LOAD_POINTER_CELL,             // '@(x': mem_ptr + mem[cell], wrapping; refused outside
  CODE_LOAD_POINTER_INDEXED,          // '@(x(y': mem_ptr + mem[cell + mem[index_cell]]; both refused outside
  CODE_RETURN,                        // the value is register a
  CODE_CONSTANT,                      // a number literal, the value in cell; never run
};

struct OperandRecord {
  Code form;           // a load, or CODE_CONSTANT
  int32_t cell;        // as in Code; the literal's value for CODE_CONSTANT
  int32_t index_cell;  // the indexed forms' index cell
};

// One instruction of a compiled expression. Registers are numbered within
// their expression; the values of literals are stored into them at compile
// time and never overwritten.
struct Instruction {
  uint8_t code;        // a Code or an operator's TokenKind
  uint16_t target;     // the register written
  uint16_t a;          // an operator's left side, or CODE_RETURN's register
  uint16_t b;          // an operator's right side
  int32_t cell;        // the loads' cell, as in Code
  int32_t index_cell;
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
OperandRecord g_operands[MAX_TOKENS];
ReductionStep g_reduction[MAX_EXPRESSION_STEPS];
bool g_is_constant[REDUCTION_REGISTERS];
int32_t g_constant[REDUCTION_REGISTERS];
bool g_is_live[REDUCTION_REGISTERS];
int32_t g_renamed[REDUCTION_REGISTERS];  // its register in the expression; -1: none yet

inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_in_memory(int64_t cell) { return cell >= 0 && cell < MEM_CELLS; }

// The variable at t, as the variable parser reads it: its bytes, or 0 when
// the parser would fail or report whatever the memory holds.
int32_t classify_variable(const char* t, OperandRecord* out) {
  if (!is_lower(t[0])) return 0;
  int32_t base = (t[0] - 'a') * CELLS_PER_VARIABLE;
  if (t[1] == '(') {
    if (!is_lower(t[2])) return 0;  // a syntax error at the '('
    int32_t width = 3;
    int32_t m = 0;
    if (is_digit(t[3])) width += parse_number(t + 3, &m);
    if (m >= CELLS_PER_VARIABLE) return 0;  // "Error: Mem number" every time
    *out = {CODE_LOAD_INDEXED, base, (t[2] - 'a') * CELLS_PER_VARIABLE + m};
    return width;
  }
  int32_t n = 0;
  int32_t width = 1;
  if (is_digit(t[1])) width += parse_number(t + 1, &n);
  if (n >= CELLS_PER_VARIABLE) return 0;  // "Error: Mem number" and a syntax error
  *out = {CODE_LOAD_CELL, base + n, 0};
  return width;
}

// The operand at t, tried as the operand parser tries it: memory reference,
// number literal, variable.
int32_t classify_operand(const char* t, OperandRecord* out) {
  if (t[0] == '@') {
    if (t[1] != '(') {
      *out = {CODE_LOAD_POINTER, 0, 0};
      return 1;
    }
    int32_t k = 0;
    int32_t taken = parse_number(t + 2, &k);
    if (taken > 0) {
      *out = {CODE_LOAD_POINTER_OFFSET, k, 0};
      return 2 + taken;
    }
    int32_t width = classify_variable(t + 2, out);
    if (width == 0) return 0;
    out->form = out->form == CODE_LOAD_CELL ? CODE_LOAD_POINTER_CELL : CODE_LOAD_POINTER_INDEXED;
    return 2 + width;
  }
  if (t[0] == '-' || is_digit(t[0])) {
    int32_t value = 0;
    int32_t width = parse_number(t, &value);
    *out = {CODE_CONSTANT, value, 0};
    return width;
  }
  return classify_variable(t, out);
}

// Records each operand; the slot's value is the operand's register. Reads
// have no side effects and the memory does not change during an evaluation,
// so an operand written twice is read once.
struct ClassifyOperand {
  int32_t count = 0;
  bool operator()(const char* t, int32_t* value, int32_t* width) {
    OperandRecord& o = g_operands[count];
    *width = classify_operand(t, &o);
    if (*width == 0) return false;
    for (int32_t k = 0; k < count; k++) {
      const OperandRecord& seen = g_operands[k];
      if (seen.form == o.form && seen.cell == o.cell && seen.index_cell == o.index_cell) {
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

// The cell of a checked operand, false when the evaluator would refuse it.
inline bool indexed_cell(const int32_t* mem, int32_t base, int32_t index_cell, int32_t* cell) {
  int64_t c = static_cast<int64_t>(base) + mem[index_cell];
  if (!is_in_memory(c)) return false;
  *cell = static_cast<int32_t>(c);
  return true;
}

inline bool offset_cell(int32_t mem_ptr, int32_t k, int32_t* cell) {
  // The sum wraps at 32 bits, as the memory reference computes it.
  *cell = static_cast<int32_t>(static_cast<uint32_t>(mem_ptr) + static_cast<uint32_t>(k));
  return is_in_memory(*cell);
}

// An operator instruction, with its kind fixed so that apply_operator
// reduces to the one operation.
template <int32_t KIND>
inline void step(const Instruction* in, int32_t* r) {
  r[in->target] = apply_operator(KIND, r[in->a], r[in->b]);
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
    if (g_operands[i].form == CODE_CONSTANT) {
      g_is_constant[1 + i] = true;
      g_constant[1 + i] = g_operands[i].cell;
    }
  }
  for (int32_t k = 0; k < step_count; k++) {
    const ReductionStep& s = g_reduction[k];
    if (g_is_constant[s.a] && g_is_constant[s.b]) {
      g_is_constant[FIRST_STEP_REGISTER + k] = true;
      g_constant[FIRST_STEP_REGISTER + k] = apply_operator(s.kind, g_constant[s.a], g_constant[s.b]);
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
    const OperandRecord& o = g_operands[i];
    if (o.form == CODE_CONSTANT || (o.form == CODE_LOAD_CELL && !g_is_live[1 + i])) continue;
    int32_t target = rename(1 + i, e.first_register, &register_count);
    *code++ = {o.form, static_cast<uint16_t>(target), 0, 0, o.cell, o.index_cell};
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
      case CODE_LOAD_CELL: r[in->target] = mem[in->cell]; continue;
      case CODE_LOAD_INDEXED:
        if (!indexed_cell(mem, in->cell, in->index_cell, &cell)) return false;
        break;
      case CODE_LOAD_POINTER:
        // The pointer stays within the memory while a program runs; the
        // evaluator is left to whatever breaks that.
        cell = state->mem_ptr;
        if (!is_in_memory(cell)) return false;
        break;
      case CODE_LOAD_POINTER_OFFSET:
        if (!offset_cell(state->mem_ptr, in->cell, &cell)) return false;
        break;
      case CODE_LOAD_POINTER_CELL:
        if (!offset_cell(state->mem_ptr, mem[in->cell], &cell)) return false;
        break;
      case CODE_LOAD_POINTER_INDEXED: {
        int32_t inner = 0;
        if (!indexed_cell(mem, in->cell, in->index_cell, &inner)) return false;
        if (!offset_cell(state->mem_ptr, mem[inner], &cell)) return false;
        break;
      }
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
