// Fuzz target: the start-up and its paths. Each input names a program path
// (the command line, relative to a working folder or absolute), the running
// executable's path (the fake's module path) and a few switches; the whole of
// host_main runs on the fake inside a tree of its own, and the result is
// checked against rules written here from the paths' contract:
// - the system's folder is the module path up to and including its last '/'
//   or '\' byte, or empty (the current directory) when that does not fit
//   its 259 characters;
// - the start-up question comes exactly when no "debug.ini" lies in that
//   folder, and names the program path;
// - a program file that cannot be opened gives "Error: Not file [ path ]"
//   and writes nothing;
// - otherwise the cleaned file is "tmp_<name>.txt" in the program path's
//   folder (up to its last '/' or '\' byte), holds the cleaned text, and is
//   the only file written besides the program's own data file in the
//   system's dt/; a load that fails without a word is one whose cleaned file
//   could not have been made.
//
// Input: a switch byte, then the program path's bytes, a zero byte, the
// module path's bytes (below the tree; "m/qorvel" when empty) up to the next
// zero byte or the end. In both paths
// the bytes 0x01 to 0x0B stand for whole names (see NAMES); every other byte
// stands for itself. Paths that could leave the tree are skipped.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/loader.h"
#include "core/messages.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace {

enum Switch : uint8_t {
  PROGRAM_CHOICE = 0x03,     // which of PROGRAMS the program file holds
  MAKE_PROGRAM = 0x04,       // the program file is made at its path
  INI_IN_FOLDER = 0x08,      // "debug.ini" is made where the rule puts the system's folder
  SAY_YES = 0x10,            // the start-up question is answered Yes
  ABSOLUTE_PROGRAM = 0x20,   // the program path begins with the tree's absolute path
  EMPTY_COMMAND_LINE = 0x40, // the command line is empty: the default program runs
  INI_BY_SLASH = 0x80,       // "debug.ini" is made in the folder up to the module path's last '/'
};

const char* const NAMES[] = {
    nullptr,        "a",  "..", ".", "dt", "\x95\x5c", "\xe3\x81\x82", "m", "p.txt",
    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    "tmp_p.txt.txt", "\x81",
};
constexpr uint8_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

// Every program shows "1" first, the sign that its load succeeded.
struct Program {
  const char* text;
  const char* cleaned;
};
const Program PROGRAMS[] = {
    {"D1;", "D1;"},
    {"D1; x = 1 // note\r\nD x;", "D1;x=1D x;"},
    {"D1;F0;FW1;FC;", "D1;F0;FW1;FC;"},  // a data file in the system's dt/
    {"D1;TL0;TG0,0,0;", "D1;TL0;TG0,0,0;"},
};

std::string g_tree;  // the tree's absolute path: <fuzz folder>/tree
std::string g_work;  // the working folder, three levels below the tree
std::set<std::string> g_initial;  // every path in the fuzz folder after the set-up

std::set<std::string>* g_walk_into = nullptr;
int add_path(const char* path, const struct stat*, int, struct FTW*) {
  g_walk_into->insert(path);
  return 0;
}

std::set<std::string> walk_folder() {
  std::set<std::string> paths;
  g_walk_into = &paths;
  nftw(fuzz_folder(), add_path, 16, FTW_PHYS);
  return paths;
}

// A path as the file system resolves it ('/' only; no links in the tree),
// made absolute from the working folder; "" when it climbs above the tree at
// any point, since folders may be made along it.
std::string resolve(const std::string& path) {
  std::string full = path.size() > 0 && path[0] == '/' ? path : g_work + "/" + path;
  if (full.compare(0, g_tree.size() + 1, g_tree + "/") != 0) return "";
  std::vector<std::string> parts;
  size_t start = g_tree.size() + 1;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = g_tree;
  for (const std::string& p : parts) out += "/" + p;
  return out;
}

// The folder part of a path: up to and including its last '/' or '\' byte.
size_t folder_length(const std::string& path) {
  size_t n = path.find_last_of("/\\");
  return n == std::string::npos ? 0 : n + 1;
}

std::string expand(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; i++) {
    if (data[i] > 0 && data[i] < NAME_COUNT) {
      out += NAMES[data[i]];
    } else {
      out += static_cast<char>(data[i]);
    }
  }
  return out;
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void write_file(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fclose(f);
}

// Makes every folder along the path up to its last '/'.
void make_folders(const std::string& path) {
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// Removes what the input added to the fuzz folder, deepest first.
void remove_new_paths() {
  std::set<std::string> now = walk_folder();
  for (auto it = now.rbegin(); it != now.rend(); ++it)
    if (g_initial.count(*it) == 0) remove(it->c_str());
}

bool is_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A box that names a path, formatted into room bytes: exact where the path
// is plain ASCII, cut where it does not fit. Otherwise the backend may show
// the path's characters in its own encoding, never in more bytes than the
// path's own, so only what stands around it is compared, and the end only
// where the whole surely fits.
bool names_path(const std::string& box, const char* before, const std::string& path,
                const char* after, size_t room) {
  std::string whole = before + path + after;
  if (is_ascii(path)) return box == whole.substr(0, room - 1);
  size_t b = std::strlen(before), a = std::strlen(after);
  if (box.compare(0, b, before) != 0) return false;
  return whole.size() >= room || (box.size() >= b + a && box.compare(box.size() - a, a, after) == 0);
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "startup_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_setup_folder();
  g_tree = std::string(fuzz_folder()) + "/tree";
  g_work = g_tree + "/a/b/c";
  make_folders(g_work + "/dt/");
  make_folders(g_tree + "/m/dt/");
  write_file(g_work + "/dt/G0.png", "not decoded by the fake");
  write_file(g_tree + "/m/dt/S0.ogg", "not decoded by the fake");
  write_file(g_tree + "/m/dt/t0.dat", "line\r\n");
  g_initial = walk_folder();
  if (chdir(g_work.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 2048) return 0;
  uint8_t switches = data[0];
  const uint8_t* rest = data + 1;
  size_t rest_size = size - 1;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, rest_size));
  size_t program_size = zero != nullptr ? static_cast<size_t>(zero - rest) : rest_size;
  std::string program_path = expand(rest, program_size);
  std::string module_spec;
  if (zero != nullptr) {
    const uint8_t* spec = zero + 1;
    size_t spec_size = rest_size - program_size - 1;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(spec, 0, spec_size));
    module_spec = expand(spec, end != nullptr ? static_cast<size_t>(end - spec) : spec_size);
  }
  if (module_spec.empty()) module_spec = "m/qorvel";
  if ((switches & ABSOLUTE_PROGRAM) != 0) program_path = g_tree + "/" + program_path;
  if ((switches & EMPTY_COMMAND_LINE) != 0) program_path.clear();
  std::string module_path = g_tree + "/" + module_spec;
  // The path that start-up falls back on, and every path it may write by.
  std::string used_path = program_path.empty() ? std::string(g_default_program) : program_path;
  size_t program_folder = folder_length(used_path);
  std::string cleaned_path = used_path.substr(0, program_folder) + "tmp_" +
                             used_path.substr(program_folder) + ".txt";
  size_t module_folder = folder_length(module_path);
  std::string module_dir =
      module_folder < MODULE_DIR_ROOM ? module_path.substr(0, module_folder) : std::string();
  // Only paths that stay inside the tree are tried: the system writes beside them.
  if (resolve(used_path).empty() || resolve(cleaned_path).empty() ||
      resolve(module_path).empty() || resolve(module_dir + "dt/file0.dat").empty() ||
      used_path.size() > 3000 || module_path.size() > 3000)
    return 0;

  const Program& program = PROGRAMS[switches & PROGRAM_CHOICE];
  if ((switches & MAKE_PROGRAM) != 0) {
    make_folders(used_path[0] == '/' ? used_path : g_work + "/" + used_path);
    write_file(used_path, program.text);
  }
  if ((switches & INI_IN_FOLDER) != 0) write_file(module_dir + "debug.ini", "");
  if ((switches & INI_BY_SLASH) != 0)
    write_file(module_path.substr(0, module_path.rfind('/') + 1) + "debug.ini", "");
  bool has_ini = is_file(module_dir + "debug.ini");
  bool has_program = is_file(used_path);
  // A path may name a file of the tree's own: its content is no program of
  // the table, and only what it writes is checked.
  bool is_ours = has_program && fuzz_read_file(used_path.c_str()) == program.text;
  bool had_cleaned = is_file(cleaned_path);
  std::set<std::string> before = walk_folder();

  fuzz_reset_globals();
  fake().module_path = module_path;
  fake().box_answer_yes_no = (switches & SAY_YES) != 0 ? ANSWER_YES : ANSWER_NO;
  fake().close_at_pump = FUZZ_DEFAULT_PUMPS;
  int32_t exit_code = host_main(program_path.c_str());
  // After a failed load the system leaves its state to the process's end.
  if (g_state != nullptr) free_state(g_state);
  g_state = nullptr;

  if (exit_code != 0) fail("exit code", std::to_string(exit_code));
  if (module_dir != g_module_dir) fail("system folder", g_module_dir);
  const std::vector<std::string>& boxes = fake().boxes;
  size_t box = 0;
  if (!has_ini) {
    if (boxes.empty() || !names_path(boxes[0], "Program file : ", used_path,
                                     "\n\nFull screen mode?", ARG_TEXT_ROOM))
      fail("question", boxes.empty() ? "none" : boxes[0]);
    box = 1;
  }
  bool is_windowed = fake().count("set_windowed 1") == 1;
  if (is_windowed != (has_ini || (switches & SAY_YES) == 0)) fail("window mode", used_path);

  std::set<std::string> after = walk_folder();
  std::set<std::string> allowed = {resolve(cleaned_path)};
  if ((switches & PROGRAM_CHOICE) == 2) allowed.insert(resolve(module_dir + "dt/file0.dat"));
  for (const std::string& path : after)
    if (before.count(path) == 0 && allowed.count(path) == 0) fail("wrote outside its places", path);
  for (const std::string& path : before)
    if (after.count(path) == 0) fail("removed", path);

  if (!has_program) {
    if (boxes.size() != box + 1 || !names_path(boxes[box], "Error: Not file [ ", used_path, " ]", MESSAGE_ROOM))
      fail("missing program", boxes.size() > box ? boxes[box] : "no message");
    if (after.count(resolve(cleaned_path)) != 0 && !had_cleaned) fail("cleaned file made", cleaned_path);
  } else if (!is_ours) {
    // Loaded or not, it ran something else.
  } else if (boxes.size() > box && boxes[box] == "1") {
    if (fuzz_read_file(cleaned_path.c_str()) != program.cleaned) fail("cleaned file", cleaned_path);
  } else {
    if (boxes.size() != box) fail("message after a silent failure", boxes[box]);
    // Silent only when the cleaned file could not have been made.
    bool fits = program_folder < PATH_ROOM && used_path.size() - program_folder < NAME_ROOM;
    if (fits && !had_cleaned) {
      FILE* f = std::fopen(cleaned_path.c_str(), "wb");
      if (f != nullptr) {
        std::fclose(f);
        fail("cleaned file could have been made", cleaned_path);
      }
    }
  }
  remove_new_paths();
  return 0;
}
