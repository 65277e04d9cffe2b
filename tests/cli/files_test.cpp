// The files of the zelk tool: what each kind of output path gets, that a
// failure or a signal leaves no temporary file and every replaced file as it
// was, that no output replaces an input, that inputs are read as streams and
// that a failing standard output is an error. Every device node, FIFO and
// link is the test's own, made in its temporary folder; /proc/self/fd/N
// stands for the tool's own standard streams.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "support/file_nodes.hpp"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using zelk::test::Image;
using zelk::test::Outcome;

constexpr std::size_t kGlidonCount = 12;  // offset of glidon_count in the user image

// Counts newline characters, so the one-line check in expect also demands that a message ends its
// line.
std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ZelkFiles : public zelk::test::Cli {
 protected:
  // Each test starts from the same blank images and one small document. The images differ in
  // length, which is what the tool tells their kind by: 244016 bytes are a user image, 1062920 a
  // cam image and 8541684 a v1.13 image.
  void SetUp() override {
    Cli::SetUp();
    save("u.bin", Image(zelk::test::kUserImageSize));
    save("c.bin", Image(zelk::test::kCamImageSize));
    save("t.bin", Image(zelk::test::kTrajImageSize));
    save("v.bin", Image(zelk::test::kV113ImageSize));
    // A cam document with no cams is still complete, so build can make an image of it.
    write_text("doc.json", "{\"kind\": \"cam\", \"version\": 1, \"cams\": []}");
  }

  // Each row runs a script and expects a status and a text on standard
  // output (status 0) or standard error, one line, and no file left behind.
  void expect(const std::string& what, const std::string& script, int status, const std::string& text) {
    const Outcome run = bash(script);
    EXPECT_EQ(run.status, status) << what << "\n" << run.err;
    // The text is looked for on standard output after a success and on standard error otherwise.
    // An empty text is found in any output, so such a row checks only the status and the files.
    EXPECT_THAT(status == 0 ? run.out : run.err, HasSubstr(text)) << what;
    // Status 2 is the tool's refusal, and it must be a single line.
    if (status == 2) {
      EXPECT_EQ(lines(run.err), 1U) << what << "\n" << run.err;
    }
    EXPECT_THAT(hidden_files(), IsEmpty()) << what;
  }
};

// ---------------------------------------------------------------------------
// Outputs

TEST_F(ZelkFiles, EachKindOfOutputGetsTheBytesAndStaysWhatItIs) {
  // The dump to standard output is the yardstick: every other route must deliver these same bytes.
  const Outcome reference = zelk({"dump", path("c.bin")});
  ASSERT_EQ(reference.status, 0) << reference.err;
  // Device 1,3 is Linux's null device. A node of the test's own can be replaced by mistake without
  // harm to /dev/null.
  make_node("null", S_IFCHR, 1, 3);
  make_node("fifo", S_IFIFO);
  std::filesystem::create_directory(path("sub"));
  write_text("sub/target.json", "old");
  std::filesystem::create_symlink("sub/target.json", path("link"));
  std::filesystem::create_symlink("link", path("link-to-link"));
  std::filesystem::create_symlink("sub/new.json", path("dangling"));
  // The link is resolved by the process that opens it, so in the tool it leads to the tool's own
  // standard output.
  std::filesystem::create_symlink("/proc/self/fd/1", path("standard-output"));
  struct Case {
    const char* what;
    std::string script;
    std::string file;  // where the document lands: "-" standard output, "" nowhere
  };
  // Opening a FIFO to write waits for a reader, so cat starts first in the background, and timeout
  // ends it if no writer comes. The final wait lets cat finish the file "got" before the test
  // reads it. Two rows share standard-output because it may be a pipe or a regular file.
  const std::vector<Case> cases = {
      {"a character device", "$ZELK dump c.bin -o null", ""},
      {"a FIFO", "timeout 10 cat fifo > got & $ZELK dump c.bin -o fifo; wait", "got"},
      {"- for standard output", "$ZELK dump c.bin -o -", "-"},
      {"standard output through a link, a pipe", "$ZELK dump c.bin -o standard-output | cat > got", "got"},
      {"standard output through a link, a file", "$ZELK dump c.bin -o standard-output > got", "got"},
      {"a symlink", "$ZELK dump c.bin -o link", "sub/target.json"},
      {"a chain of symlinks", "$ZELK dump c.bin -o link-to-link", "sub/target.json"},
      {"a dangling symlink", "$ZELK dump c.bin -o dangling", "sub/new.json"},
  };
  for (const Case& c : cases) {
    // Written anew for each row, so that a row through a link cannot pass on the bytes an earlier
    // row left there.
    write_text("sub/target.json", "old");
    const Outcome run = bash(c.script);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    if (!c.file.empty()) {
      // For "-" the captured output is compared, otherwise the named file. The null device keeps
      // nothing, so its row skips this and relies on the status and the check for leftover files.
      EXPECT_EQ(c.file == "-" ? run.out : read_text(path(c.file)), reference.out) << c.what;
    }
    EXPECT_THAT(hidden_files(), IsEmpty()) << c.what;
  }
  // Standard output's own file is written through it: >> appends.
  write_text("log", "before\n");
  // The shell has opened the log for appending. Replacing or truncating the file behind the
  // descriptor would lose the line "before".
  ASSERT_EQ(bash("$ZELK dump c.bin -o standard-output >> log").status, 0);
  EXPECT_EQ(read_text(path("log")), "before\n" + reference.out);
  // The bytes could also arrive if the tool put a regular file in place of a node or link, so the
  // kind of each name is checked after all the rows.
  const auto after = listing();
  EXPECT_EQ(after.at("null"), "(character device 1,3)");
  EXPECT_EQ(after.at("fifo"), "(FIFO)");
  EXPECT_EQ(after.at("link"), "(symlink to sub/target.json)");
  EXPECT_EQ(after.at("link-to-link"), "(symlink to link)");
  EXPECT_EQ(after.at("dangling"), "(symlink to sub/new.json)");
  EXPECT_EQ(after.at("standard-output"), "(symlink to /proc/self/fd/1)");
}

TEST_F(ZelkFiles, OtherKindsOfOutputAreRefusedUntouched) {
  std::filesystem::create_directory(path("directory"));
  make_node("block", S_IFBLK, 7, 0);  // never opened: its kind is enough
  zelk::test::make_socket(path("socket"));
  const auto before = listing();
  for (const auto& [name, message] :
       {std::pair{"directory", "'directory': is a directory, not a file"},
        std::pair{"block", "'block': is a block device; zelk writes regular files"},
        std::pair{"socket", "'socket': is a socket; zelk writes regular files"}}) {
    expect(name, std::string("$ZELK set u.bin glidon_count=1 -o ") + name, 2, message);
  }
  EXPECT_EQ(listing(), before);
}

TEST_F(ZelkFiles, InPlaceChangesTheInputThroughItsLink) {
  std::filesystem::create_symlink("u.bin", path("u-link"));
  expect("--in-place through a link", "$ZELK set u-link glidon_count=3 --in-place", 0, "");
  // The new value is read from u.bin itself. Together with the link's unchanged entry this shows
  // that the tool followed the link and did not replace it.
  EXPECT_EQ(zelk::test::read_i32(load("u.bin"), kGlidonCount), 3);
  EXPECT_EQ(listing().at("u-link"), "(symlink to u.bin)");
  // Standard input has no file name under which a result could be put back.
  expect("--in-place of standard input", "cat u.bin | $ZELK set - glidon_count=3 --in-place", 2,
         "'-': --in-place replaces the regular file that was read");
}

// ---------------------------------------------------------------------------
// Failures and signals

TEST_F(ZelkFiles, AFailedWriteLeavesTheOutputAsItWasAndNoTemporaryFile) {
  write_text("out.bin", "old");
  // Device 1,7 is Linux's full device: it opens normally, and each write to it fails with "No
  // space left on device".
  make_node("full", S_IFCHR, 1, 7);
  const auto before = listing();
  // 100 blocks of 1024 bytes are less than the 244016 of a user image.
  expect("beyond ulimit -f, SIGXFSZ ignored",
         "trap '' XFSZ; ulimit -f 100; $ZELK set u.bin glidon_count=1 -o out.bin", 2,
         "'out.bin': cannot write: File too large");
  // Here SIGXFSZ keeps its default action, which ends a process. The same status and message as in
  // the row above are expected, so the tool must turn the signal into an ordinary write error;
  // above, the trap made the tool inherit an ignored signal.
  expect("beyond ulimit -f", "ulimit -f 100; $ZELK set u.bin glidon_count=1 -o out.bin", 2,
         "'out.bin': cannot write: File too large");
  expect("a full device", "$ZELK set u.bin glidon_count=1 -o full", 2,
         "'full': cannot write: No space left on device");
  EXPECT_EQ(listing(), before);
}

// The immutable attribute stops even root from replacing or linking a file:
// a real failure halfway through committing several outputs.
class Immutable {
 public:
  // Whether the attribute was set is kept in set_, as it takes a privilege and a file system that
  // supports it. The caller must ask set() before relying on the lock.
  explicit Immutable(std::string file) : file_(std::move(file)) { set_ = change(true); }
  // With a copy, the first of the two to be destroyed would unlock the file while the other still
  // counts on it.
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  // Cleared only if it was set here. A file left immutable could not be deleted with the test's
  // folder.
  ~Immutable() {
    if (set_) change(false);
  }
  [[nodiscard]] bool set() const { return set_; }

 private:
  bool change(bool on) const { return zelk::test::set_immutable(file_, on); }

  std::string file_;
  bool set_ = false;
};

TEST_F(ZelkFiles, SeveralOutputsAreCommittedAllOrNothing) {
  write_text("t-out.bin", "old trajectories");
  make_node("full", S_IFCHR, 1, 7);
  const auto before = listing();
  // The first output could be written without trouble, yet the failure of the second must undo it:
  // t-out.bin keeps its old text here, and new.bin must not exist after the next row.
  expect("the second output a full device", "$ZELK migrate v.bin --traj t-out.bin --cam full", 2,
         "'full': cannot write: No space left on device");
  expect("a new first output, the second a full device", "$ZELK migrate v.bin --traj new.bin --cam full", 2,
         "No space left on device");
  EXPECT_EQ(listing(), before);

  write_text("c-out.bin", "old cams");
  // Lives to the end of the test, and its destructor also runs when the next line skips out.
  const Immutable locked(path("c-out.bin"));
  if (!locked.set()) GTEST_SKIP() << "this file system has no immutable attribute";
  // A second snapshot, because c-out.bin was added after the first.
  const auto locked_before = listing();
  // The message shows the step that fails: the old file is kept aside while the outputs are
  // committed, and an immutable file cannot be.
  expect("the second output cannot be replaced", "$ZELK migrate v.bin --traj t-out.bin --cam c-out.bin", 2,
         "'c-out.bin': cannot keep the old file aside");
  expect("a new first output, the second cannot be replaced",
         "$ZELK migrate v.bin --traj new.bin --cam c-out.bin", 2, "'c-out.bin'");
  EXPECT_EQ(listing(), locked_before);
}

// The second output is a FIFO that no one reads, so the tool waits to open
// it with the first output already replaced; the signal must put it back.
TEST_F(ZelkFiles, ASignalTakesBackWhatWasWrittenAndEndsTheTool) {
  make_node("fifo", S_IFIFO);
  write_text("t-out.bin", "old trajectories");
  // A copy of the old text for cmp: once t-out.bin differs from it, the first output has been
  // replaced.
  write_text("t-old.bin", "old trajectories");
  const auto before = listing();
  // All three signals start from the same files, so each round also depends on the one before
  // having restored them.
  for (const auto& [name, number] : {std::pair{"INT", 2}, std::pair{"TERM", 15}, std::pair{"HUP", 1}}) {
    // Job control, so that the tool in the background does not ignore SIGINT;
    // and a tool that ignores the signal is killed rather than hang the test.
    const std::string script =
        std::string("set -m; $ZELK migrate v.bin --traj t-out.bin --cam fifo & pid=$!; ") +
        "for i in $(seq 400); do cmp -s t-out.bin t-old.bin || break; sleep 0.05; done; kill -" + name +
        " $pid; for i in $(seq 400); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; " +
        "kill -KILL $pid 2>/dev/null; wait $pid";
    // The script polls up to 400 times, 0.05 seconds apart, so about 20 seconds, for t-out.bin to
    // change. Only then does it send the signal, as an earlier one would find nothing to take
    // back. It waits as long again for the tool to end, and the final wait hands on the tool's
    // status.
    const Outcome run = bash(script);
    // A shell reports 128 + n for a child ended by signal n: 130 for INT, 143 for TERM and 129 for
    // HUP. A tool that had to be killed would give 137 and fail here.
    EXPECT_EQ(run.status, 128 + number) << name << "\n" << run.err;
    EXPECT_EQ(listing(), before) << name;
    EXPECT_THAT(hidden_files(), IsEmpty()) << name;
  }
}

// Each signal lands at each step of the commit for real: strace delivers it
// as the tool enters that step's system call (the Nth of its name). A single
// output is committed by its rename; outputs committed together once the
// last of them is in place. Before that, the signal leaves every file as it
// was; from then on, the new files are kept. Never a file lost, never a
// temporary file left.
TEST_F(ZelkFiles, EachSignalAtEachStepOfTheCommitKeepsTheOldFilesOrTheCommittedOnes) {
  if (bash("strace -f -o /dev/null true").status != 0) {
    GTEST_SKIP() << "strace cannot trace programs here (scripts/install-deps.sh installs it)";
  }
  struct Step {
    const char* calls;  // the system calls of one step, as strace names them
    int nth;
    bool committed;
  };
  const std::vector<Step> single = {
      {"flock", 1, false},   // the temporary file made and locked
      {"write", 1, false},   // its bytes
      {"fchmod", 1, false},  // the old file's permissions
      {"fsync", 1, false},   // synced
      {"rename,renameat,renameat2", 1, true},
      {"fsync", 2, true},  // the directory synced
  };
  const std::vector<Step> together = {
      {"flock", 2, false},
      {"fsync", 2, false},
      {"link,linkat", 1, false},  // the first old file kept aside
      {"rename,renameat,renameat2", 1, false},
      {"link,linkat", 2, false},  // the second output has no old file
      {"rename,renameat,renameat2", 2, false},
      {"fsync", 3, true},  // every output in place, the directories synced
  };
  struct Command {
    const char* what;
    std::string args;
    const std::vector<Step>& steps;
  };
  const std::vector<Command> commands = {
      {"-o an existing file", "set u.bin glidon_count=1 -o out.bin", single},
      {"--in-place", "set u.bin glidon_count=1 --in-place", single},
      {"-o a new file", "set u.bin glidon_count=1 -o new.bin", single},
      {"two outputs, one new", "migrate v.bin --traj t-out.bin --cam c-new.bin", together},
  };
  write_text("out.bin", "old");
  write_text("t-out.bin", "old trajectories");
  const auto before = listing();
  ASSERT_EQ(zelk({"set", path("u.bin"), "glidon_count=1", "-o", path("changed.bin")}).status, 0);
  const std::string changed = read_text(path("changed.bin"));
  std::filesystem::remove(path("changed.bin"));
  for (const Command& command : commands) {
    for (const Step& step : command.steps) {
      // fchmod only replaces an existing file's permissions.
      if (command.args.ends_with("new.bin") && std::string(step.calls) == "fchmod") continue;
      for (const auto& [name, number] :
           {std::pair{"INT", 2}, std::pair{"TERM", 15}, std::pair{"HUP", 1}, std::pair{"PIPE", 13}}) {
        const std::string what = std::string(command.what) + ", SIG" + name + " at " + step.calls + " #" +
                                 std::to_string(step.nth);
        const Outcome run =
            bash(std::string("strace -f -o /dev/null -e trace=") + step.calls + " -e inject=" + step.calls +
                 ":signal=" + name + ":when=" + std::to_string(step.nth) + " $ZELK " + command.args);
        EXPECT_EQ(run.status, 128 + number) << what << "\n" << run.err;
        EXPECT_THAT(hidden_files(), IsEmpty()) << what;
        const auto after = listing();
        const auto file = [&after](const std::string& entry) {
          const auto found = after.find(entry);
          return found == after.end() ? std::string("(no file)") : found->second;
        };
        if (!step.committed) {
          EXPECT_EQ(after, before) << what;
          continue;
        }
        if (command.args.ends_with("--in-place")) {
          EXPECT_EQ(file("u.bin"), changed) << what;
          save("u.bin", Image(zelk::test::kUserImageSize));
        } else if (command.args.ends_with("out.bin")) {
          EXPECT_EQ(file("out.bin"), changed) << what;
          write_text("out.bin", "old");
        } else if (command.args.ends_with("new.bin") && command.steps.size() == single.size()) {
          EXPECT_EQ(file("new.bin"), changed) << what;
          std::filesystem::remove(path("new.bin"));
        } else {
          EXPECT_EQ(file("t-out.bin").size(), zelk::test::kTrajImageSize) << what;
          EXPECT_EQ(file("c-new.bin").size(), zelk::test::kCamImageSize) << what;
          write_text("t-out.bin", "old trajectories");
          std::filesystem::remove(path("c-new.bin"));
        }
        EXPECT_EQ(listing(), before) << what;
      }
    }
  }

  // SIGKILL lets no handler run: its temporary file stays, and the next
  // write of the same output removes it, as no writer holds it locked.
  const Outcome killed = bash(
      "strace -f -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=1 $ZELK set u.bin "
      "glidon_count=1 -o out.bin");
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  EXPECT_EQ(read_text(path("out.bin")), "old");
  const std::vector<std::string> left = hidden_files();
  ASSERT_EQ(left.size(), 1U);
  EXPECT_THAT(left[0], testing::StartsWith(".out.bin.zelk-"));
  EXPECT_EQ(zelk({"set", path("u.bin"), "glidon_count=1", "-o", path("out.bin")}).status, 0);
  EXPECT_EQ(read_text(path("out.bin")), changed);
  EXPECT_THAT(hidden_files(), IsEmpty());
}

// ---------------------------------------------------------------------------
// Outputs that are inputs

TEST_F(ZelkFiles, AnOutputThatIsAnInputIsRefusedNamingBoth) {
  // u.bin, t.bin and x.bin get second names, so that comparing path texts would not be enough to
  // see that two names are one file. x.bin is no input in any row; it serves the rows with two
  // outputs.
  std::filesystem::create_symlink("u.bin", path("u-link"));
  std::filesystem::create_hard_link(path("u.bin"), path("u-hard"));
  std::filesystem::create_symlink("t.bin", path("t-link"));
  write_text("x.bin", "an earlier output");
  std::filesystem::create_symlink("x.bin", path("x-link"));
  std::filesystem::create_hard_link(path("x.bin"), path("x-hard"));
  // Needed for the path sub/../new.bin, which can be resolved only if sub exists.
  std::filesystem::create_directory(path("sub"));
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  };
  // The message gives the output first and the input second, each as it was typed and not as it
  // resolves.
  const std::string replaces = ": the output would replace the input ";
  // The rows that redirect onto the input use >>, because > would empty the file before the tool
  // starts. In the "two new outputs" row neither file exists yet, so there is no inode to compare
  // and the paths themselves must be resolved.
  const std::vector<Case> cases = {
      {"set -o the input", "$ZELK set u.bin glidon_count=1 -o u.bin", "'u.bin'" + replaces + "'u.bin'"},
      {"set -o a symlink to the input", "$ZELK set u.bin glidon_count=1 -o u-link",
       "'u-link'" + replaces + "'u.bin'"},
      {"set -o a hard link of the input", "$ZELK set u.bin glidon_count=1 -o u-hard",
       "'u-hard'" + replaces + "'u.bin'"},
      {"dump -o the image", "$ZELK dump u-hard -o u.bin", "'u.bin'" + replaces + "'u-hard'"},
      {"build -o the document", "$ZELK build doc.json -o doc.json", "'doc.json'" + replaces + "'doc.json'"},
      {"build -o the base", "$ZELK build doc.json --base c.bin -o c.bin", "'c.bin'" + replaces + "'c.bin'"},
      {"migrate --traj the image", "$ZELK migrate v.bin --traj v.bin --cam c-out.bin",
       "'v.bin'" + replaces + "'v.bin'"},
      {"migrate --to-v113 -o a table", "$ZELK migrate --to-v113 --traj t.bin --cam c.bin -o t-link",
       "'t-link'" + replaces + "'t.bin'"},
      {"migrate --to-v113 -o the base",
       "$ZELK migrate --to-v113 --traj t.bin --cam c.bin --base v.bin -o v.bin",
       "'v.bin'" + replaces + "'v.bin'"},
      {"standard output that is the input", "$ZELK dump u.bin >> u.bin",
       "'-' (standard output)" + replaces + "'u.bin'"},
      {"a listing onto the input", "$ZELK fields u.bin >> u-link",
       "'-' (standard output)" + replaces + "'u.bin'"},
      {"two outputs through a symlink", "$ZELK migrate v.bin --traj x.bin --cam x-link",
       "'x.bin' and 'x-link' are one file, named for two outputs"},
      {"two outputs through a hard link", "$ZELK migrate v.bin --traj x-hard --cam x.bin",
       "'x-hard' and 'x.bin' are one file"},
      {"two new outputs", "$ZELK migrate v.bin --traj new.bin --cam sub/../new.bin",
       "'new.bin' and 'sub/../new.bin' are one file"},
      {"two outputs on standard output", "$ZELK migrate v.bin --traj - --cam /proc/self/fd/1",
       "'-' (standard output) and '/proc/self/fd/1' are one file"},
  };
  const auto before = listing();
  for (const Case& c : cases) expect(c.what, c.script, 2, c.message);
  // Compared after all the rows: a refusal must come before anything is written, so outputs such
  // as c-out.bin and new.bin must not appear either.
  EXPECT_EQ(listing(), before);
}

// ---------------------------------------------------------------------------
// Inputs

TEST_F(ZelkFiles, InputsAreReadAsStreamsAndNoFurtherThanTheyMayHold) {
  make_node("fifo", S_IFIFO);
  // Device 1,5 is Linux's zero device, which never reports an end. A tool that read its input to
  // the end before checking the length would not return.
  make_node("zero", S_IFCHR, 1, 5);
  std::filesystem::create_symlink("/proc/self/fd/0", path("standard-input"));
  struct Case {
    const char* what;
    std::string script;
    int status;
    std::string text;
  };
  // The limits follow the kind of input: 8541684 bytes, the length of a v1.13 image, for an image,
  // and 268435456, which is 256 times 1024 times 1024, for a document. In the FIFO row the
  // redirection is inside sh -c, so that timeout also covers the wait to open it. The process
  // substitution gets its name from the shell, so its text starts after the name.
  const std::vector<Case> cases = {
      {"a pipe as -", "cat u.bin | $ZELK info -", 0, "-: user image, 244016 bytes"},
      {"a pipe through a link", "cat u.bin | $ZELK info standard-input", 0,
       "standard-input: user image, 244016 bytes"},
      {"a process substitution", "$ZELK info <(cat c.bin)", 0, ": cam image, 1062920 bytes"},
      {"a FIFO", "timeout 10 sh -c 'cat v.bin > fifo' & $ZELK info fifo", 0,
       "fifo: v1.13 image, 8541684 bytes"},
      {"a document from a pipe", "cat doc.json | $ZELK build - -o built.bin && $ZELK info built.bin", 0,
       "built.bin: cam image"},
      {"endless zeros as an image", "$ZELK info zero", 2,
       "'zero': more than 8541684 bytes is no known image length (244016 user, 469704 factory"},
      {"endless zeros as a document", "$ZELK build zero -o built.bin", 2,
       "'zero': more than 268435456 bytes, more than a document may hold"},
      {"standard input for two inputs", "cat u.bin | $ZELK diff - -", 2,
       "'-': standard input can be only one of the inputs"},
  };
  for (const Case& c : cases) expect(c.what, c.script, c.status, c.text);
}

// ---------------------------------------------------------------------------
// Standard output

TEST_F(ZelkFiles, AFailingStandardOutputIsAnError) {
  make_node("full", S_IFCHR, 1, 7);
  // Filled with ones where u.bin has zeros, so that diff has differences to print and meets the
  // full device.
  save("u2.bin", Image(zelk::test::kUserImageSize, 1));
  // Each command prints in its own way, and each must notice the failed write. For diff the
  // expected 2 also has to win over the 1 that differing files would give.
  for (const std::string command :
       {"info u.bin", "info --json u.bin", "dump c.bin", "dump c.bin -o -", "fields u.bin",
        "get u.bin glidon_count", "diff u.bin u2.bin", "--help", "set u.bin glidon_count=1 -o -"}) {
    // The shell opens the device before the tool starts, so the message names standard output and
    // not 'full'.
    expect(command, "$ZELK " + command + " > full", 2,
           "standard output: cannot write: No space left on device");
  }
  // >&- starts the tool with descriptor 1 closed, so a write to it fails with a different error
  // than a full device.
  expect("a closed standard output", "$ZELK info u.bin >&-", 2,
         "standard output: cannot write: Bad file descriptor");
}

}  // namespace
