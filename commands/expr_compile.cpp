// CC expressions compiled once: the calculator's prepared form of CC. The
// evaluator's reduction takes its path from the token kinds alone, so running
// it once over register numbers in place of values yields a fixed list of
// operator steps over registers: every leftover slot, trailing operator,
// operator in slot 0 and the 256-token cut come out exactly as in the
// evaluator, because it is the evaluator's own reading and reduction that
// runs. Steps whose operands are all literals are done at compile time, and
// steps that the result does not depend on are dropped (operators have no
// side effects).
//
// A step takes each of its two operands where it is: in a register (an
// earlier step's result or a loaded operand), written into the step as a
// number, in a plain cell 'x12', or in an indexed cell 'x(y3'. Every operator
// and pair of those places has a case of its own, so that a step is one
// dispatch, its fetches and one operation. Operands of the pointer forms are
// loaded into registers by steps of their own. When the expression is the
// source of a statement's operator, a last step applies the operator to the
// target, so that the compiled form does the whole statement.
//
// An indexed cell, a memory reference with an offset and the target can fall
// outside the memory depending on the values, and then the evaluator or the
// step reports. The run declines at the first such cell, before the store,
// having changed nothing but its scratch registers; the caller then runs the
// evaluator or the step, which shows the report. Every operand that can fall
// outside is fetched, used or not (reads have no side effects, so their order
// is free). Texts that report whatever the values are (a lone '=', an operand
// that no parser takes, a cell number above 999) are never compiled.
//
// The steps live in the prepared store's room (take_prepared_room), which
// the engine's reset forgets; compiling allocates nothing, and a text that
// does not fit is left to the evaluator.
#include <cstdint>

#include "commands/expr.h"
#include "commands/expr_reduce.h"
#include "core/arith.h"
#include "core/command_table.h"
#include "core/operands.h"

namespace {

// Operator steps that one reduction may produce before the text is left to
// the evaluator. A well-formed expression has fewer than MAX_TOKENS.
constexpr int32_t MAX_EXPRESSION_STEPS = 4096;

// Where a step finds an operand, and what the step's two words for it hold.
enum Place : uint8_t {
  PLACE_REGISTER,  // a register of the run
  PLACE_NUMBER,    // the number itself
  PLACE_CELL,      // a cell of the memory: 'x12', always inside it
  PLACE_INDEXED,   // the cell of 'x(y3': a base cell and the cell that holds the index
  PLACE_COUNT
};

// What a step does: an operator with the places of its operands; a load of
// an operand of a form that can leave the memory into a register; the store
// of the result into the target with one of the statement's operators, by
// the target's form; or the end, giving the result.
enum TargetKind : uint8_t { TARGET_CELL, TARGET_INDEXED, TARGET_OTHER, TARGET_KIND_COUNT };
// The operand forms that are loaded by steps of their own, in the order of
// load_code (OperandForm's order).
#define LOADED_FORMS(X) \
  X(FORM_INDEXED) X(FORM_POINTER) X(FORM_POINTER_NUMBER) X(FORM_POINTER_CELL) X(FORM_POINTER_INDEXED)
constexpr int32_t OPERATOR_COUNT = TOKEN_OR - TOKEN_PRODUCT + 1;
constexpr int32_t FIRST_LOAD = OPERATOR_COUNT * PLACE_COUNT * PLACE_COUNT;
constexpr int32_t FIRST_STORE = FIRST_LOAD + (FORM_POINTER_INDEXED - FORM_INDEXED + 1);
constexpr int32_t CODE_RETURN = FIRST_STORE + (sizeof OPERATOR_BYTES - 1) * TARGET_KIND_COUNT;
static_assert(CODE_RETURN < 256, "a step's code is one byte");

constexpr uint8_t operator_code(int32_t kind, uint8_t left, uint8_t right) {
  return static_cast<uint8_t>((kind - TOKEN_PRODUCT) * PLACE_COUNT * PLACE_COUNT + left * PLACE_COUNT + right);
}
constexpr uint8_t load_code(uint8_t form) { return static_cast<uint8_t>(FIRST_LOAD + form - FORM_INDEXED); }
// oper_index: the operator's place in OPERATOR_BYTES, the statement's
// operators in the order of FOR_EACH_OPERATOR.
constexpr uint8_t store_code(int32_t oper_index, uint8_t kind) {
  return static_cast<uint8_t>(FIRST_STORE + oper_index * TARGET_KIND_COUNT + kind);
}
// The place of a statement's operator byte in OPERATOR_BYTES; -1 when it is none.
constexpr int32_t store_index(char oper) {
  for (int32_t k = 0; OPERATOR_BYTES[k] != 0; k++) {
    if (OPERATOR_BYTES[k] == oper) return k;
  }
  return -1;
}

// One step of a compiled expression.
struct Step {
  uint8_t code;      // operator_code, load_code, store_code or CODE_RETURN
  uint8_t form;      // a store's target form (TARGET_OTHER)
  uint16_t target;   // the register written; the register that a store or the end takes
  int32_t a, b;      // the left operand in its place; a load's or a store's operand code
  int32_t c, d;      // the right operand in its place
};

// The run's registers: scratch, like the evaluator's token array; every
// register is written before it is read.
constexpr int32_t REGISTER_COUNT = MAX_TOKENS + MAX_EXPRESSION_STEPS + 1;
int32_t g_registers[REGISTER_COUNT];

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
bool g_is_fetched[MAX_TOKENS];           // an indexed operand that some step fetches
// Each reduction register's register in the run (-1: none yet), and one
// more for a result that is an operand or a number.
int32_t g_renamed[REDUCTION_REGISTERS + 1];
Step g_steps[MAX_TOKENS + MAX_EXPRESSION_STEPS + 2];

// Records each operand; the slot's value is the operand's register. Reads
// have no side effects and the memory does not change during an evaluation,
// so an operand written twice is one register of the reduction, and the
// steps over it are found alike.
struct ClassifyOperand {
  int32_t count = 0;
  bool operator()(const char* t, int32_t* value, int32_t* width) {
    // Read as the evaluator reads it; a text that would report is left to it.
    OperandCode& o = g_operands[count];
    int32_t taken = decode_read(read_operand<DecodeReading>, t, 0, &o);
    if (taken <= 0) return false;
    *width = taken;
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

// Numbers the registers of the run as they are first used.
struct Registers {
  int32_t count = 0;
  int32_t of(int32_t r) {
    if (g_renamed[r] < 0) g_renamed[r] = count++;
    return g_renamed[r];
  }
};

// Where the run finds reduction register r, with the step's two words for it.
uint8_t place_of(int32_t r, Registers* registers, int32_t* first, int32_t* second) {
  *second = 0;
  if (g_is_constant[r]) {
    *first = g_constant[r];
    return PLACE_NUMBER;
  }
  if (r >= 1 && r < FIRST_STEP_REGISTER) {
    const OperandCode& o = g_operands[r - 1];
    if (o.form == FORM_CELL || o.form == FORM_INDEXED) {
      *first = o.a;
      *second = o.b;
      if (o.form == FORM_CELL) return PLACE_CELL;
      g_is_fetched[r - 1] = true;
      return PLACE_INDEXED;
    }
  }
  *first = registers->of(r);
  return PLACE_REGISTER;
}

bool is_loaded(const OperandCode& o) {
  return o.form != FORM_NUMBER && o.form != FORM_CELL && o.form != FORM_INDEXED;
}

}  // namespace

bool compile_expression(const char* expression, const CommandTarget* target, PreparedCommand* out) {
  ClassifyOperand classify;
  if (expr_detail::read_tokens(expression, g_slots, classify) == expr_detail::READ_FAILED) return false;
  RecordStep record;
  int32_t result = expr_detail::reduce_slots(g_slots, 0, record);
  if (record.is_full) return false;
  int32_t operand_count = classify.count;
  int32_t step_count = record.count;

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
    g_is_fetched[i] = false;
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
    int32_t target_register = FIRST_STEP_REGISTER + k;
    if (g_is_live[target_register] && !g_is_constant[target_register]) {
      g_is_live[g_reduction[k].a] = true;
      g_is_live[g_reduction[k].b] = true;
    }
  }

  Registers registers;
  // The operator steps, and then the result in a register: an operand or a
  // number that is the whole result is moved there by adding 0.
  Step* step = g_steps + operand_count;  // behind room for the loads, which come first
  Step* first_step = step;
  auto emit = [&](int32_t kind, int32_t left_register, int32_t right_register, int32_t target_register) {
    Step s{};
    uint8_t left = place_of(left_register, &registers, &s.a, &s.b);
    uint8_t right = place_of(right_register, &registers, &s.c, &s.d);
    s.code = operator_code(kind, left, right);
    s.target = static_cast<uint16_t>(registers.of(target_register));
    *step++ = s;
  };
  for (int32_t k = 0; k < step_count; k++) {
    int32_t target_register = FIRST_STEP_REGISTER + k;
    if (!g_is_live[target_register] || g_is_constant[target_register]) continue;
    emit(g_reduction[k].kind, g_reduction[k].a, g_reduction[k].b, target_register);
  }
  int32_t result_register = result;
  int32_t first, second;
  if (place_of(result, &registers, &first, &second) != PLACE_REGISTER) {
    result_register = REDUCTION_REGISTERS;  // a register of its own, beside the reduction's
    g_renamed[result_register] = -1;
    emit(TOKEN_SUM, result, 0, result_register);
  }
  Step end{};
  end.target = static_cast<uint16_t>(registers.of(result_register));
  end.code = CODE_RETURN;
  if (target != nullptr) {
    const OperandCode& t = target->operand;
    uint8_t kind = t.form == FORM_CELL ? TARGET_CELL : t.form == FORM_INDEXED ? TARGET_INDEXED : TARGET_OTHER;
    int32_t oper_index = store_index(static_cast<char>(target->oper));
    if (oper_index < 0) return false;
    end.code = store_code(oper_index, kind);
    end.form = t.form;
    end.a = t.a;
    end.b = t.b;
  }
  *step++ = end;

  // The loads: every operand of a pointer form, and every indexed one that
  // no step fetches, so that each is tested before the end whether it is
  // used or not.
  Step* load = first_step;
  for (int32_t i = operand_count - 1; i >= 0; i--) {
    const OperandCode& o = g_operands[i];
    if (!is_loaded(o) && !(o.form == FORM_INDEXED && !g_is_fetched[i])) continue;
    Step s{};
    s.code = load_code(o.form);
    s.target = static_cast<uint16_t>(registers.of(1 + i));
    s.a = o.a;
    s.b = o.b;
    *--load = s;
  }

  int32_t count = static_cast<int32_t>(step - load);
  Step* room = static_cast<Step*>(take_prepared_room(count * static_cast<int32_t>(sizeof(Step))));
  if (room == nullptr) return false;
  for (int32_t k = 0; k < count; k++) room[k] = load[k];
  out->data = room;
  out->run = run_compiled_expression;
  out->stores_target = target != nullptr;
  return true;
}

// Every operator with every pair of places, in the order of operator_code.
#define EXPRESSION_OPERATORS(X)                                                              \
  X(PRODUCT) X(QUOTIENT) X(REMAINDER) X(SUM) X(DIFFERENCE) X(LESS) X(GREATER) X(LESS_EQUAL) \
  X(GREATER_EQUAL) X(EQUAL) X(NOT_EQUAL) X(AND) X(OR)
#define PLACE_PAIRS(X, OP)                                                                 \
  X(OP, REGISTER, REGISTER) X(OP, REGISTER, NUMBER) X(OP, REGISTER, CELL)                  \
  X(OP, REGISTER, INDEXED) X(OP, NUMBER, REGISTER) X(OP, NUMBER, NUMBER) X(OP, NUMBER, CELL) \
  X(OP, NUMBER, INDEXED) X(OP, CELL, REGISTER) X(OP, CELL, NUMBER) X(OP, CELL, CELL)       \
  X(OP, CELL, INDEXED) X(OP, INDEXED, REGISTER) X(OP, INDEXED, NUMBER) X(OP, INDEXED, CELL) \
  X(OP, INDEXED, INDEXED)
static_assert(TOKEN_OR - TOKEN_PRODUCT == 12, "EXPRESSION_OPERATORS lists every operator");
static_assert(PLACE_REGISTER == 0 && PLACE_NUMBER == 1 && PLACE_CELL == 2 && PLACE_INDEXED == 3,
              "PLACE_PAIRS in the order of operator_code");

// The steps are the cases of one dispatch, as the engine's ops are
// (core/engine.cpp): threaded through STEP_TARGETS, each step ending with a
// jump of its own to the next, or a plain switch when built with
// QORVEL_SWITCH_DISPATCH (CMakeLists.txt says which measured faster). The
// labels come from the lists above, so that an operator or a place is added
// there alone.
bool run_compiled_expression(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
#ifdef QORVEL_SWITCH_DISPATCH
#define step_dispatch(code) switch (code)
#define step_case(code, label) case code:
#define next_step continue
#else
#define STEP_LABEL(OP, LEFT, RIGHT) &&step_##OP##_##LEFT##_##RIGHT,
#define OPERATOR_LABELS(OP) PLACE_PAIRS(STEP_LABEL, OP)
#define LOAD_LABEL(FORM) &&load_##FORM,
#define STORE_LABELS(unused, NAME, OPER) &&store_cell_##NAME, &&store_indexed_##NAME, &&store_other_##NAME,
  // Same order as the codes: operator_code, load_code, store_code, CODE_RETURN.
  static void* const STEP_TARGETS[] = {
      EXPRESSION_OPERATORS(OPERATOR_LABELS) LOADED_FORMS(LOAD_LABEL) FOR_EACH_OPERATOR(STORE_LABELS, _)
      &&end_return,
  };
  static_assert(sizeof STEP_TARGETS / sizeof STEP_TARGETS[0] == CODE_RETURN + 1, "one target per code");
#undef STEP_LABEL
#undef OPERATOR_LABELS
#undef LOAD_LABEL
#undef STORE_LABELS
#define step_dispatch(code) goto* STEP_TARGETS[code];
#define step_case(code, label) label:
#define next_step                      \
  {                                    \
    step++;                            \
    goto* STEP_TARGETS[step->code];    \
  }
#endif

  const Step* step = static_cast<const Step*>(prepared->data);
  int32_t* const mem = state->mem;
  const int32_t mem_ptr = state->mem_ptr;
  int32_t* const r = g_registers;
  int32_t cell;
  for (;; step++) {
    step_dispatch(step->code) {
// An operand's value from its place; an indexed cell outside the memory declines.
#define FETCH_REGISTER(out, x, y) out = r[x];
#define FETCH_NUMBER(out, x, y) out = (x);
#define FETCH_CELL(out, x, y) out = mem[x];
#define FETCH_INDEXED(out, x, y)                         \
  cell = operand_cell(mem, mem_ptr, FORM_INDEXED, x, y); \
  if (cell < 0) return false;                            \
  out = mem[cell];
#define OPERATOR_STEP(OP, LEFT, RIGHT)                                                          \
  step_case(operator_code(TOKEN_##OP, PLACE_##LEFT, PLACE_##RIGHT), step_##OP##_##LEFT##_##RIGHT) { \
    int32_t left, right;                                                                        \
    FETCH_##LEFT(left, step->a, step->b)                                                        \
    FETCH_##RIGHT(right, step->c, step->d)                                                      \
    r[step->target] = apply_token_operator(TOKEN_##OP, left, right);                            \
    next_step;                                                                                  \
  }
#define OPERATOR_STEPS(OP) PLACE_PAIRS(OPERATOR_STEP, OP)
      EXPRESSION_OPERATORS(OPERATOR_STEPS)
#undef OPERATOR_STEPS
#undef OPERATOR_STEP
#undef FETCH_REGISTER
#undef FETCH_NUMBER
#undef FETCH_CELL
#undef FETCH_INDEXED

// Each load with its form known here.
#define LOAD_STEP(FORM)                                          \
  step_case(load_code(FORM), load_##FORM)                        \
    cell = operand_cell(mem, mem_ptr, FORM, step->a, step->b);   \
    if (cell < 0) return false;                                  \
    r[step->target] = mem[cell];                                 \
    next_step;
      LOADED_FORMS(LOAD_STEP)
#undef LOAD_STEP

// The statement's operator on the target, by the target's form; the cell is
// tested before anything is stored.
#define STORE_STEPS(unused, NAME, OPER)                                         \
  step_case(store_code(store_index(OPER), TARGET_CELL), store_cell_##NAME)      \
    apply_cell_operator(OPER, &mem[step->a], r[step->target]);                  \
    return true;                                                                \
  step_case(store_code(store_index(OPER), TARGET_INDEXED), store_indexed_##NAME) \
    cell = operand_cell(mem, mem_ptr, FORM_INDEXED, step->a, step->b);          \
    if (cell < 0) return false;                                                 \
    apply_cell_operator(OPER, &mem[cell], r[step->target]);                     \
    return true;                                                                \
  step_case(store_code(store_index(OPER), TARGET_OTHER), store_other_##NAME)    \
    cell = operand_cell(mem, mem_ptr, step->form, step->a, step->b);            \
    if (cell < 0) return false;                                                 \
    apply_cell_operator(OPER, &mem[cell], r[step->target]);                     \
    return true;
      FOR_EACH_OPERATOR(STORE_STEPS, _)
#undef STORE_STEPS

      step_case(CODE_RETURN, end_return)
        *value = r[step->target];
        return true;
#ifdef QORVEL_SWITCH_DISPATCH
      default: return false;
#endif
    }
  }
#undef step_dispatch
#undef step_case
#undef next_step
}
