// The documents' JSON Schemas against a real validator (Debian's
// python3-jsonschema): every example and test document is valid to both the
// validator and `zelk build`, or refused by both, and a broken document that
// `build` refuses the validator refuses too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"

namespace {

using testing::HasSubstr;
using zelk::test::Image;
using zelk::test::Outcome;

// The checkout, from this file's place in it.
std::filesystem::path source() {
  // Three steps up from tests/cli/schema_test.cpp: the first drops the file name, the second cli,
  // the third tests. Moving this file to another depth needs a matching number of steps, or the
  // scripts, the example and the corpus are looked for in the wrong place.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

// Debian's python3 with its python3-jsonschema, or the one ZELK_PYTHON names.
std::string python() {
  // An empty ZELK_PYTHON counts as unset; quoted into a command it would name no program at all.
  // The null test comes first because getenv gives null for a variable that is not set.
  if (const char* chosen = std::getenv("ZELK_PYTHON"); chosen != nullptr && *chosen != '\0') return chosen;
  // The system interpreter goes by its absolute path, so that another python3 earlier on PATH,
  // such as a virtual environment's without jsonschema, is not picked up instead. PATH decides
  // only where /usr/bin has none to execute.
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The schemas the build made, beside the tool.
std::string schema_dir() {
  return (std::filesystem::path(ZELK_EXECUTABLE).parent_path() / "schemas").string();
}

// Gives each test two independent verdicts on a document: validate() asks the Python validator
// about a whole batch at once, build() asks the tool about one file at a time. The tests then
// compare the two, or hold each against the expected answer.
class Schemas : public zelk::test::Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    // Importing the module is the whole probe. It is asserted here because a fatal failure in
    // SetUp keeps the test body from running, so a missing package shows up as one clear message
    // and not as a row of wrong verdicts.
    const Outcome probe = bash(shell_quoted(python()) + " -c 'import jsonschema'");
    ASSERT_EQ(probe.status, 0) << "no python3-jsonschema: scripts/install-deps.sh installs it, or set "
                                  "ZELK_PYTHON to a python with jsonschema\n"
                               << probe.err;
  }

  // The validator's verdict on each file: "valid" or "invalid: ...".
  std::vector<std::string> validate(const std::vector<std::string>& files) {
    // The script takes the schema directory first and then the documents. One interpreter serves
    // them all, which spares its start-up for each file.
    std::string command = shell_quoted(python()) + " " +
                          shell_quoted((source() / "tests/cli/validate_documents.py").string()) + " " +
                          shell_quoted(schema_dir());
    for (const std::string& file : files) {
      command += ' ';
      command += shell_quoted(file);
    }
    const Outcome run = bash(command);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns a vector.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> verdicts;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
    EXPECT_EQ(verdicts.size(), files.size()) << run.out << run.err;
    // Keeps indexing by file within bounds when the script stopped early. The padding is empty
    // strings, which are neither "valid" nor begin with "invalid", and the size check above has
    // already failed the test by then.
    verdicts.resize(files.size());
    return verdicts;
  }

  // `zelk build` of the file: its status (0 or 2) and message. A machine
  // document of several images builds into a directory.
  Outcome build(const std::string& file) {
    // All builds of a test share this one output path, so whatever the last one left, file or
    // directory, goes first. Otherwise a directory made for a machine document would still be
    // there for the next document of a single image.
    const std::string out = path("built");
    std::filesystem::remove_all(out);
    // Looks for the quoted word anywhere in the text rather than parsing it, so it works on broken
    // documents too.
    if (read_text(file).find("\"machine\"") != std::string::npos) std::filesystem::create_directory(out);
    return zelk({"build", file, "-o", out});
  }
};

TEST_F(Schemas, EachKindsSchemaIsItsOwnAndEachDumpNamesIt) {
  for (const char* kind : {"user", "trajectory", "cam", "v113", "machine"}) {
    const Outcome printed = zelk({"schema", kind});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // The same name appears three times over: as the file beside the tool, as the schema's $id,
    // and as the $schema a dump writes. A change to the naming has to reach all three.
    const std::string file = schema_dir() + "/zelk-" + kind + "-1.schema.json";
    EXPECT_EQ(printed.out, read_text(file))
        << "the schema the build made differs from `zelk schema " << kind << "`";
    EXPECT_THAT(printed.out, HasSubstr("\"$id\": \"zelk-" + std::string(kind) + "-1.schema.json\""));
  }
  save("u.bin", zelk::test::machine_user_image());
  EXPECT_THAT(zelk({"dump", path("u.bin")}).out, HasSubstr("\"$schema\": \"zelk-user-1.schema.json\""));
  const Outcome unknown = zelk({"schema", "usr"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("zelk schema: \"usr\" is no kind of document"));
  EXPECT_THAT(unknown.err, HasSubstr("did you mean \"user\"?"));
}

// Each property of each schema says what it holds, the records' fields in the
// words of their declaration.
TEST_F(Schemas, EveryPropertyHasADescription) {
  // The script is expected to print nothing when no property lacks a description. Its status is
  // asserted before its output because a script that failed at once would print nothing to
  // standard output either.
  std::string command = shell_quoted(python()) + " " +
                        shell_quoted((source() / "tests/cli/undescribed_properties.py").string());
  for (const char* kind : {"user", "trajectory", "cam", "v113", "machine"}) {
    command += ' ';
    command += shell_quoted(schema_dir() + "/zelk-" + kind + "-1.schema.json");
  }
  const Outcome run = bash(command);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(read_text(schema_dir() + "/zelk-user-1.schema.json"),
              HasSubstr("\"description\": \"fieldbus device, a code, not text\""));
}

// The example machine, the dumps of the tests' images (with and without the
// factory image, every edge of the records), and every document of the
// fuzz corpus (after its first byte, which chooses the fuzzer's options):
// the validator and build agree on each.
TEST_F(Schemas, ExampleAndTestDocumentsGetTheSameVerdictFromTheValidatorAndBuild) {
  std::vector<std::string> documents = {(source() / "examples/machine.json").string()};
  save("u.bin", zelk::test::machine_user_image());
  Image factory(zelk::test::kFactoryImageSize);
  zelk::test::write_f64(factory, 32, 0.24);  // tavel_size
  save("f.bin", factory);
  // Flags X and Z but not Y, over 1025 points: one more than a block of 1024 values holds, so each
  // stored axis runs into a second block. The second record has neither points nor axes.
  std::vector<zelk::ZelkTrajectoryData> records = {zelk::test::trajectory(7, 1025, {true, false, true}),
                                                   zelk::test::trajectory(8, 0, {})};
  // The odd values go into axes 0 and 2, the ones flagged active above. JSON has no number for
  // NaN, and the sign of -0.0 is easily lost in text.
  records[0].trajPoints[3].posData[0] = std::numeric_limits<double>::quiet_NaN();
  records[0].trajPoints[4].posData[2] = -0.0;
  // A run of 0xE9 bytes is not valid UTF-8, so the dump cannot copy the description as it stands
  // and still be JSON.
  records[0].description = std::vector<std::uint8_t>(200, 0xE9);
  save("t.bin", zelk::test::trajectory_image(records));
  // An infinity, which JSON has no number for either, and a name with a line break and quotes,
  // which a JSON string must escape.
  save("c.bin", zelk::test::cam_image({zelk::test::cam(4, {1, -std::numeric_limits<double>::infinity()},
                                                       zelk::test::text_bytes("c\n\"q\""))}));
  save("v.bin", Image(zelk::test::kV113ImageSize));
  // Each row is an image, optionally followed by an option and the image that option takes. The
  // option is passed as written, while both image names go through path().
  const std::vector<std::vector<std::string>> dumps = {
      {"u.bin"}, {"u.bin", "--factory", "f.bin"}, {"t.bin"}, {"c.bin"}, {"v.bin"}};
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    std::vector<std::string> args = {"dump", path(dumps[i][0]), "-o",
                                     path("dump-" + std::to_string(i) + ".json")};
    if (dumps[i].size() > 1) args.insert(args.end(), {dumps[i][1], path(dumps[i][2])});
    ASSERT_EQ(zelk(args).status, 0);
    documents.push_back(path("dump-" + std::to_string(i) + ".json"));
  }
  std::size_t corpus = 0;
  for (const auto& entry : std::filesystem::directory_iterator(source() / "fuzz/corpus/document")) {
    const std::string text = read_text(entry.path().string());
    // An empty file has no options byte to drop, and substr(1) on an empty string would throw. A
    // file of one byte stays in and gives an empty document.
    if (text.empty()) continue;
    const std::string name = "corpus-" + entry.path().filename().string() + ".json";
    write_text(name, text.substr(1));
    documents.push_back(path(name));
    ++corpus;
  }
  // Guards against a corpus that has gone missing or shrunk, with which the loop would pass while
  // comparing next to nothing.
  ASSERT_GE(corpus, 8U);

  const std::vector<std::string> verdicts = validate(documents);
  std::size_t valid = 0;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const Outcome built = build(documents[i]);
    const bool accepted = built.status == 0;
    // Compares the two verdicts with each other, not with a fixed answer, as corpus documents may
    // be good or bad. Any line other than "valid" counts as a refusal.
    EXPECT_EQ(verdicts[i] == "valid", accepted)
        << documents[i] << "\nvalidator: " << verdicts[i] << "\nbuild: " << built.err;
    valid += accepted ? 1 : 0;
  }
  // Agreement alone would also hold if both sides refused everything. Five dumps and the example
  // make at least 6 accepted documents.
  EXPECT_GE(valid, dumps.size() + 1);  // the dumps and the example at least
}

// Broken documents, each made from a valid one by one change: build refuses
// each, and so does the validator.
TEST_F(Schemas, TheValidatorRefusesWhatBuildRefuses) {
  save("u.bin", zelk::test::machine_user_image());
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  const std::string user = read_text(path("u.json"));
  save("t.bin", zelk::test::trajectory_image({zelk::test::trajectory(7, 3, {true, true})}));
  ASSERT_EQ(zelk({"dump", path("t.bin"), "-o", path("t.json")}).status, 0);
  const std::string traj = read_text(path("t.json"));
  // Replaces the first occurrence only. If the dump no longer contains the text, the failure names
  // it here, and the document comes back unchanged rather than half edited.
  const auto edited = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string many_trajectories = "{\"kind\": \"trajectory\", \"version\": 1, \"trajectories\": [";
  // One more than the 64 trajectories that the other tests fill a table with. The comma goes
  // before each entry but the first, to keep the list valid JSON.
  for (int i = 0; i < 65; ++i) {
    many_trajectories += std::string(i == 0 ? "" : ",") +
                         "{\"trajID\": 1, \"timeIntervalSecs\": 0.1, \"motionAxisMode\": 0, \"activeAxis\": "
                         "[true, false, false, false, false, false, false], \"description\": \"\", "
                         "\"trajPoints\": []}";
  }
  many_trajectories += "]}";
  struct Broken {
    const char* what;
    std::string document;
  };
  // The numeric cases sit just past their limits: 2147483648 is one above the largest int32,
  // 3.5e38 is above float32's 3.4028e38, and 1e309 is above float64's 1.8e308. The integer beyond
  // float64 is the same size written out in digits, a 1 and 309 zeros. A repeated key is invisible
  // to a schema, which sees the parsed object, so that refusal has to come from the reading of the
  // text.
  const std::vector<Broken> broken = {
      {"an unknown key", edited(user, "\"GlidonCount\"", "\"GlidonCnt\"")},
      {"an unknown section", edited(user, "\"finalize\"", "\"finalise\"")},
      {"a string for an int32", edited(user, "\"GlidonCount\": 8", "\"GlidonCount\": \"8\"")},
      {"beyond int32", edited(user, "\"GlidonCount\": 8", "\"GlidonCount\": 2147483648")},
      {"beyond float32", edited(traj, "\"timeIntervalSecs\": 0.001", "\"timeIntervalSecs\": 3.5e38")},
      {"beyond float64", edited(user, "\"DefaultZmm\": 2", "\"DefaultZmm\": 1e309")},
      {"an integer beyond float64",
       edited(user, "\"DefaultZmm\": 2", "\"DefaultZmm\": 1" + std::string(309, '0'))},
      {"a word for a number", edited(traj, "\"timeIntervalSecs\": 0.001", "\"timeIntervalSecs\": \"nan\"")},
      {"an address of three", edited(user, "[192, 168, 1, 20]", "[192, 168, 1]")},
      {"a point of six", edited(traj, "[0, 1, 0, 0, 0, 0, 0]", "[0, 1, 0, 0, 0, 0]")},
      {"six axis flags", edited(traj, "[true, true, false, false, false, false, false]",
                                "[true, true, false, false, false, false]")},
      {"a character beyond a byte", edited(traj, "\"path 7\"", "\"path \\u0100\"")},
      {"a true for a number", edited(traj, "\"motionAxisMode\": 0", "\"motionAxisMode\": true")},
      {"eight feedback codes",
       edited(user, "\"feedbackAry\": [3, 5]", "\"feedbackAry\": [1, 2, 3, 4, 5, 6, 7, 8]")},
      {"127 link words", edited(user, "\"data\": [0, ", "\"data\": [")},
      {"65 trajectories", many_trajectories},
      {"another kind", edited(traj, "\"kind\": \"trajectory\"", "\"kind\": \"trajectories\"")},
      {"another version", edited(traj, "\"version\": 1", "\"version\": 2")},
      {"a user section in a trajectory document",
       edited(traj, "\"version\": 1,", "\"version\": 1, \"user\": {},")},
      {"an empty machine", "{\"kind\": \"machine\", \"version\": 1}"},
      {"not an object", "[1, 2]"},
      {"NaN as a word", edited(traj, "\"timeIntervalSecs\": 0.001", "\"timeIntervalSecs\": NaN")},
      {"a key twice", edited(traj, "\"trajID\": 7,", "\"trajID\": 7, \"trajID\": 8,")},
  };
  std::vector<std::string> files;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    // File, verdict and case share the index i, so the order of this list must stay that of the
    // cases.
    files.push_back(path("broken-" + std::to_string(i) + ".json"));
    write_text("broken-" + std::to_string(i) + ".json", broken[i].document);
  }
  const std::vector<std::string> verdicts = validate(files);
  for (std::size_t i = 0; i < broken.size(); ++i) {
    const Outcome built = build(files[i]);
    EXPECT_EQ(built.status, 2) << broken[i].what;
    EXPECT_THAT(verdicts[i], testing::StartsWith("invalid")) << broken[i].what << "\nbuild: " << built.err;
  }
}

// A key left out takes the default or the base's value, so the schemas
// require none but the kind and the version.
TEST_F(Schemas, KeysLeftOutAreValidToTheValidatorAndToBuild) {
  save("u.bin", zelk::test::machine_user_image());
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  const std::string user = read_text(path("u.json"));
  // Like the edit in the test above, but starts from the user dump each time and writes the result
  // to a file, so the changes do not add up from one document to the next.
  const auto without = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string text = user;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    write_text(name, text);
    return path(name);
  };
  // The removed texts include their trailing comma, so that what remains is still valid JSON. The
  // extVars case adds instead of removing: an empty section is one with all its keys left out.
  const std::vector<std::string> files = {
      without("field.json", "\"ControlMode\": 0,", ""),
      without("ext.json", "\"finalize\":", "\"extVars\": {}, \"finalize\":"),
      without("finalize.json", "\"finalize_word\": 0,", ""),
      without("section.json", "\"feedbackAry\": [3, 5],", ""),
      path("bare.json"),
  };
  // Its path is already in the list above, which is fine as long as the file exists before
  // validate() reads it.
  write_text("bare.json", "{\"kind\": \"trajectory\", \"version\": 1}");
  const std::vector<std::string> verdicts = validate(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(verdicts[i], "valid") << files[i];
    const Outcome built = build(files[i]);
    EXPECT_EQ(built.status, 0) << files[i] << ": " << built.err;
  }
  // The kind takes the comma after it and the version the comma before it, so either removal
  // leaves a well-formed object, {"version": 1} or {"kind": "trajectory"}, and the missing key is
  // the only reason to refuse it.
  for (const char* header : {"\"kind\": \"trajectory\", ", ", \"version\": 1"}) {
    std::string text = "{\"kind\": \"trajectory\", \"version\": 1}";
    text.erase(text.find(header), std::string_view(header).size());
    write_text("headless.json", text);
    EXPECT_THAT(validate({path("headless.json")})[0], testing::StartsWith("invalid")) << header;
    EXPECT_EQ(build(path("headless.json")).status, 2) << header;
  }
}

// What JSON Schema cannot say, as the schema's own description states: a
// whole number with a fraction is an integer to it, and it cannot count one
// array against a number elsewhere.
TEST_F(Schemas, WhatOnlyBuildRefusesIsWhatJsonSchemaCannotSay) {
  save("u.bin", zelk::test::machine_user_image());
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  std::string fraction = read_text(path("u.json"));
  // The 16 is the length of the text searched for, and "tavelCount": 12 below happens to have the
  // same. Were the text absent, replace would throw at npos and end the test.
  fraction.replace(fraction.find("\"GlidonCount\": 8"), 16, "\"GlidonCount\": 8.0");
  write_text("fraction.json", fraction);
  std::string fewer = read_text(path("u.json"));
  // The dump holds 12 records in layoutInfo, so lowering the count to 11 leaves one record too
  // many while each value on its own remains well formed.
  fewer.replace(fewer.find("\"tavelCount\": 12"), 16, "\"tavelCount\": 11");
  write_text("fewer.json", fewer);
  const std::vector<std::string> verdicts = validate({path("fraction.json"), path("fewer.json")});
  // The validator's acceptance is half of the claim: should a schema ever come to refuse one of
  // these, this fails and the schema's description needs changing too.
  EXPECT_EQ(verdicts[0], "valid");
  EXPECT_EQ(verdicts[1], "valid");
  EXPECT_THAT(build(path("fraction.json")).err,
              HasSubstr("/user/glidonSettings/GlidonCount: expected an int32, got 8.0"));
  EXPECT_THAT(build(path("fewer.json")).err,
              HasSubstr("/user/layoutInfo: holds 12 records, more than the tavelCount 11"));
}

}  // namespace
