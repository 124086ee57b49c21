/*
 * Prepares and clears each unit test. SetUp resets the fake platform, makes a fresh temporary
 * folder and moves the process into it, and points the module path and g_module_dir there. It then
 * builds a state with every command installed. TearDown frees both the fixture's state and any
 * global g_state, returns to the old directory and deletes the folder. load, run and set_program
 * each call engine_reset before putting a program into the state.
 */
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/engine.h"
#include "core/host.h"
#include "core/loader.h"

void QorvelTest::SetUp() {
  fake_reset();
  char pattern[] = "/tmp/qorvel_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = std::string(pattern) + "/";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd = cwd;
  ASSERT_EQ(chdir(dir.c_str()), 0);
  fake().module_path = dir + "qorvel";
  std::snprintf(g_module_dir, sizeof g_module_dir, "%s", dir.c_str());
  reset_run_state();
  state = new_state();
  ASSERT_NE(state, nullptr);
  install_commands(state);
}

void QorvelTest::TearDown() {
  reset_run_state();
  free_state(state);
  state = nullptr;
  if (g_state != nullptr) {
    free_state(g_state);
    g_state = nullptr;
  }
  if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
  // chmod comes first because a test may leave read-only files or folders there, and rm -rf would
  // fail to remove them.
  std::string cmd = "chmod -R u+w '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
}

void QorvelTest::write_file(const std::string& relative, const std::string& bytes) {
  std::string path = dir + relative;
  // The scan starts after dir, so only folders under the temporary folder are made. For example,
  // "a/b/c.txt" makes "a" and then "a/b"; a mkdir whose folder already exists fails, and that
  // failure is ignored.
  for (size_t i = dir.size(); i < path.size(); i++) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string QorvelTest::read_file(const std::string& relative) const {
  std::ifstream in(dir + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool QorvelTest::file_exists(const std::string& relative) const {
  struct stat st;
  return stat((dir + relative).c_str(), &st) == 0;
}

int32_t QorvelTest::load(const std::string& source) {
  write_file("prog.txt", source);
  engine_reset();
  return load_program(state, "prog.txt");
}

std::vector<std::string> QorvelTest::run(const std::string& source) {
  // A program that fails to load is not run, but the boxes shown so far are still returned.
  if (load(source) == 0) run_statements(state);
  return fake().boxes;
}

void QorvelTest::set_program(const std::string& text) {
  engine_reset();
  state->text = state->program;
  state->reset_state();
  // The text is copied as it is, followed by a 0 byte, and no cleaning is done.
  std::memcpy(state->program, text.data(), text.size());
  state->program[text.size()] = 0;
  state->length = static_cast<int32_t>(text.size());
}
