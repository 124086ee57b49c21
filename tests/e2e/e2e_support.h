// Runs the built qorvel as a user would, headless: each run in a fresh
// temporary folder holding a copy of the executable, an empty debug.ini and
// the program, with SDL's dummy video and audio drivers. Message boxes then
// arrive on standard output, one line each.
//
// With QORVEL_REFERENCE in the environment (the qorvel of a build with
// -DQORVEL_REFERENCE_STEP=ON, which runs every statement through the step
// alone; scripts/test.sh sets it), each run made through run_here is made
// again by that binary in a fresh copy of the folder as it was before the
// run, and both runs must print the same, end with the same status, and
// leave the same cleaned files ("tmp_...") and the same files under every
// dt folder. Both then see the same fixed calendar time, so that random
// numbers seeded from it are the same. Tests that start qorvel in their own
// way (to time it, signal it or measure its memory) are not compared, and
// say so.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

struct RunResult {
  std::string out;  // standard output, byte for byte
  int status = -1;  // the exit status
};

// What a run cost: see E2eTest::run_measured.
struct MeasuredRun {
  int status = -1;      // the exit status; -1 when the process did not exit
  double seconds = 0;   // wall clock, start to end
  long max_rss_kb = 0;  // the largest resident memory, in kilobytes
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qorvel_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
    ASSERT_EQ(std::system(("cp '" QORVEL_BINARY "' '" + dir + "qorvel'").c_str()), 0);
    write_file("debug.ini", "");
  }
  void TearDown() override {
    std::string cmd = "chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
  }

  void write_file(const std::string& relative, const std::string& bytes) {
    std::string path = dir + relative;
    for (size_t i = dir.size(); i < path.size(); i++)
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read_file(const std::string& relative) const {
    std::ifstream in(dir + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool file_exists(const std::string& relative) const {
    struct stat st;
    return stat((dir + relative).c_str(), &st) == 0;
  }

  // Runs "./qorvel args" in the folder (args already quoted for the shell).
  RunResult run_args(const std::string& args, const std::string& env = "") {
    return run_in("", args, env);
  }
  // The same in a subfolder that holds its own copy of qorvel.
  RunResult run_in(const std::string& subfolder, const std::string& args,
                   const std::string& env = "") {
    return run_here(subfolder, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env +
                                   " timeout 60 ./qorvel " + args + " < /dev/null 2>/dev/null");
  }
  // Runs the shell command line in the folder's subfolder, and again with
  // the reference build when there is one (see above).
  RunResult run_here(const std::string& subfolder, const std::string& line) {
    const char* reference = std::getenv("QORVEL_REFERENCE");
    if (reference == nullptr || reference[0] == 0) {
      return run_command("cd '" + dir + subfolder + "' && " + line);
    }
    // The copy as the folder is now, with the reference in place of every qorvel.
    namespace fs = std::filesystem;
    if (!fs::is_regular_file(reference)) {
      ADD_FAILURE() << "no reference build at " << reference;
      return run_command("cd '" + dir + subfolder + "' && " + line);
    }
    std::string copy = dir.substr(0, dir.size() - 1) + "_reference/";
    EXPECT_EQ(std::system(("rm -rf '" + copy + "' && cp -a '" + dir + "' '" + copy + "'").c_str()), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy)) {
      if (entry.path().filename() == "qorvel" && entry.is_regular_file()) {
        fs::copy_file(reference, entry.path(), fs::copy_options::overwrite_existing);
      }
    }
    const std::string fixed_time = "export LD_PRELOAD='" QORVEL_FIXED_TIME_LIBRARY "'; ";
    RunResult r = run_command(fixed_time + "cd '" + dir + subfolder + "' && " + line);
    RunResult expected = run_command(fixed_time + "cd '" + copy + subfolder + "' && " + line);
    EXPECT_EQ(r.out, expected.out) << "standard output differs from the reference build's";
    EXPECT_EQ(r.status, expected.status) << "the status differs from the reference build's";
    expect_same_files(compared_files(dir), compared_files(copy));
    EXPECT_EQ(std::system(("chmod -R u+w '" + copy + "'; rm -rf '" + copy + "'").c_str()), 0);
    return r;
  }
  static void expect_same_files(const std::map<std::string, std::string>& got,
                                const std::map<std::string, std::string>& want) {
    std::map<std::string, std::string> both = got;
    both.insert(want.begin(), want.end());
    for (const auto& [path, unused] : both) {
      auto g = got.find(path), w = want.find(path);
      if (g == got.end() || w == want.end() || g->second != w->second) {
        ADD_FAILURE() << path << " differs from the reference build's"
                      << (g == got.end() ? " (missing)" : w == want.end() ? " (not made there)" : "");
        return;
      }
    }
  }
  // The cleaned files and every file under a dt folder: what each holds by
  // its path under root (a link's target, the kind of what is no file).
  static std::map<std::string, std::string> compared_files(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied)) {
      fs::path relative = entry.path().lexically_relative(root);
      bool in_dt = false;
      for (const fs::path& part : relative.parent_path()) in_dt = in_dt || part == "dt";
      if (!in_dt && relative.filename().string().rfind("tmp_", 0) != 0) continue;
      std::string& held = files[relative.string()];
      if (entry.is_symlink()) {
        held = "link to " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        held = "file " + ss.str();
      } else {
        held = entry.is_directory() ? "folder" : "other";
      }
    }
    return files;
  }
  // Runs a shell command line; its standard output and exit status.
  static RunResult run_command(const std::string& cmd) {
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }
  // Runs "./qorvel prog.txt" in the folder, headless on the software
  // renderer, under a limit of 3 GB of address space and a minute of CPU (a
  // fault must not take the machine); standard output goes to out.txt and
  // standard error to err.txt.
  MeasuredRun run_measured() {
    MeasuredRun run;
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl("/bin/sh", "sh", "-c",
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software "
            "exec prlimit --as=3000000000 --cpu=60 timeout 60 ./qorvel prog.txt "
            "> out.txt 2> err.txt < /dev/null",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;
    run.seconds = taken.count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kb = usage.ru_maxrss;
    return run;
  }

  // Writes source as prog.txt and runs it.
  RunResult run_program(const std::string& source) {
    write_file("prog.txt", source);
    return run_args("prog.txt");
  }

  // A run that ends normally (status 0) having printed exactly out.
  static void expect_ending(const RunResult& r, const std::string& out) {
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.status, 0);
  }
  void expect_program(const std::string& source, const std::string& out) {
    SCOPED_TRACE(source);
    expect_ending(run_program(source), out);
  }

  std::string dir;
};
