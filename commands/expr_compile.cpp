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
constexpr int32_t LOAD_ROOM = 65536;
constexpr int32_t STEP_ROOM = 65536;
constexpr int32_t REGISTER_ROOM = 262144;
// Operator steps that one reduction may produce before the text is left to
// the evaluator. A well-formed expression has fewer than MAX_TOKENS.
constexpr int32_t MAX_EXPRESSION_STEPS = 4096;

// How an operand reaches its value.
enum OperandForm : uint8_t {
  FORM_CONSTANT,          // a number literal: a
  FORM_CELL,              // 'x', 'x12': cell a
  FORM_INDEXED,           // 'x(y3': cell a + mem[b], refused outside the memory
  FORM_POINTER,           // '@': cell mem_ptr
  FORM_POINTER_OFFSET,    // '@(5': cell mem_ptr + a, wrapping; refused outside
  FORM_POINTER_CELL,      // '@(x': cell mem_ptr + mem[a], wrapping; refused outside
  FORM_POINTER_INDEXED,   // '@(x(y': cell mem_ptr + mem[a + mem[b]]; both refused outside
};

struct OperandRecord {
  OperandForm form;
  int32_t a;  // the literal, or a cell (see OperandForm)
  int32_t b;  // the index cell of the indexed forms
};

// Registers are numbered within their expression; the values of literals
// are stored into them at compile time and never overwritten.
struct Load {
  OperandForm form;
  uint16_t target;  // the register that receives the operand's value
  int32_t a;        // as in OperandRecord
  int32_t b;
};

struct Step {
  uint8_t kind;  // a TokenKind, an operator
  uint16_t target;
  uint16_t a;
  uint16_t b;
};

struct CompiledExpression {
  int32_t first_load;      // into g_loads
  int32_t load_count;
  int32_t first_step;      // into g_steps
  int32_t step_count;
  int32_t first_register;  // into g_registers
  int32_t result;          // the register that holds the value
};

CompiledExpression g_expressions[MAX_EXPRESSIONS];
Load g_loads[LOAD_ROOM];
Step g_steps[STEP_ROOM];
int32_t g_registers[REGISTER_ROOM];
int32_t g_expression_count = 0;
int32_t g_load_count = 0;
int32_t g_step_count = 0;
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
    *out = {FORM_INDEXED, base, (t[2] - 'a') * CELLS_PER_VARIABLE + m};
    return width;
  }
  int32_t n = 0;
  int32_t width = 1;
  if (is_digit(t[1])) width += parse_number(t + 1, &n);
  if (n >= CELLS_PER_VARIABLE) return 0;  // "Error: Mem number" and a syntax error
  *out = {FORM_CELL, base + n, 0};
  return width;
}

// The operand at t, tried as the operand parser tries it: memory reference,
// number literal, variable.
int32_t classify_operand(const char* t, OperandRecord* out) {
  if (t[0] == '@') {
    if (t[1] != '(') {
      *out = {FORM_POINTER, 0, 0};
      return 1;
    }
    int32_t k = 0;
    int32_t taken = parse_number(t + 2, &k);
    if (taken > 0) {
      *out = {FORM_POINTER_OFFSET, k, 0};
      return 2 + taken;
    }
    int32_t width = classify_variable(t + 2, out);
    if (width == 0) return 0;
    out->form = out->form == FORM_CELL ? FORM_POINTER_CELL : FORM_POINTER_INDEXED;
    return 2 + width;
  }
  if (t[0] == '-' || is_digit(t[0])) {
    int32_t value = 0;
    int32_t width = parse_number(t, &value);
    *out = {FORM_CONSTANT, value, 0};
    return width;
  }
  return classify_variable(t, out);
}

// Records each operand; the slot's value is the operand's register.
struct ClassifyOperand {
  int32_t count = 0;
  bool operator()(const char* t, int32_t* value, int32_t* width) {
    *width = classify_operand(t, &g_operands[count]);
    if (*width == 0) return false;
    *value = 1 + count++;
    return true;
  }
};

// Records each operator step; the result goes to a fresh register.
struct RecordStep {
  int32_t count = 0;
  bool is_full = false;
  int32_t operator()(int32_t kind, int32_t a, int32_t b) {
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
  // Room for the worst case: every operand loaded, every step kept, one
  // register for each and for 0.
  if (g_load_count + operand_count > LOAD_ROOM || g_step_count + step_count > STEP_ROOM ||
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
    if (g_operands[i].form == FORM_CONSTANT) {
      g_is_constant[1 + i] = true;
      g_constant[1 + i] = g_operands[i].a;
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
  e.first_load = g_load_count;
  e.first_step = g_step_count;
  e.first_register = g_register_count;
  int32_t register_count = 0;
  // Every operand that can be refused is read, used or not: its check decides
  // whether the compiled form may run at all.
  int32_t load_count = 0;
  for (int32_t i = 0; i < operand_count; i++) {
    const OperandRecord& o = g_operands[i];
    if (o.form == FORM_CONSTANT || (o.form == FORM_CELL && !g_is_live[1 + i])) continue;
    int32_t target = rename(1 + i, e.first_register, &register_count);
    g_loads[e.first_load + load_count++] = {o.form, static_cast<uint16_t>(target), o.a, o.b};
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < step_count; k++) {
    int32_t target = FIRST_STEP_REGISTER + k;
    if (!g_is_live[target] || g_is_constant[target]) continue;
    const ReductionStep& s = g_reduction[k];
    Step& step = g_steps[e.first_step + kept++];
    step.kind = static_cast<uint8_t>(s.kind);
    step.a = static_cast<uint16_t>(rename(s.a, e.first_register, &register_count));
    step.b = static_cast<uint16_t>(rename(s.b, e.first_register, &register_count));
    step.target = static_cast<uint16_t>(rename(target, e.first_register, &register_count));
  }
  e.result = rename(result, e.first_register, &register_count);
  e.load_count = load_count;
  e.step_count = kept;
  g_load_count += load_count;
  g_step_count += kept;
  g_register_count += register_count;
  return g_expression_count++;
}

bool run_compiled_expression(const InterpState* state, int32_t id, int32_t* value) {
  if (id < 0 || id >= g_expression_count) return false;
  const CompiledExpression& e = g_expressions[id];
  int32_t* r = g_registers + e.first_register;
  const int32_t* mem = state->mem;
  const Load* load = g_loads + e.first_load;
  for (int32_t i = 0; i < e.load_count; i++, load++) {
    int32_t cell = 0;
    switch (load->form) {
      case FORM_CELL: cell = load->a; break;
      case FORM_INDEXED:
        if (!indexed_cell(mem, load->a, load->b, &cell)) return false;
        break;
      case FORM_POINTER:
        // The pointer stays within the memory while a program runs; the
        // evaluator is left to whatever breaks that.
        cell = state->mem_ptr;
        if (!is_in_memory(cell)) return false;
        break;
      case FORM_POINTER_OFFSET:
        if (!offset_cell(state->mem_ptr, load->a, &cell)) return false;
        break;
      case FORM_POINTER_CELL:
        if (!offset_cell(state->mem_ptr, mem[load->a], &cell)) return false;
        break;
      case FORM_POINTER_INDEXED: {
        int32_t inner = 0;
        if (!indexed_cell(mem, load->a, load->b, &inner)) return false;
        if (!offset_cell(state->mem_ptr, mem[inner], &cell)) return false;
        break;
      }
      default: return false;
    }
    r[load->target] = mem[cell];
  }
  const Step* step = g_steps + e.first_step;
  for (int32_t k = 0; k < e.step_count; k++, step++) {
    r[step->target] = apply_operator(step->kind, r[step->a], r[step->b]);
  }
  *value = r[e.result];
  return true;
}

void forget_compiled_expressions() {
  g_expression_count = 0;
  g_load_count = 0;
  g_step_count = 0;
  g_register_count = 0;
}
