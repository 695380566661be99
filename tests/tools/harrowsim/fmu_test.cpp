// harrowSim running an FMU as a user runs it: the tests' own counter FMU (its binary and a
// hand-written description, packaged by the build), archives broken on purpose, the step and
// its time, parameters, inputs per communication step, state files, the lookup of NAME.fmu and
// the private folder the archive is unpacked in.

#include "sim_runner.h"

#include <gtest/gtest.h>
#include <harrow/fmi/state_format.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

// Error messages are matched by fragment, so wording around the fragment may change without
// breaking the tests.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads the file as raw bytes. A missing file gives an empty string, because the stream simply
// fails.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces only the first occurrence. If `from` is absent it records a failure without aborting,
// so a description that has changed shape shows up here instead of silently producing an unaltered
// archive.
std::string replaced_once(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// With `link` set, the entry becomes a Unix symbolic link whose target is `content`.
struct ZipEntry {
  std::string name;
  std::string content;
  bool link = false;
};

// An archive made entry by entry, names taken as they are (libzip does not clean them).
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int code = 0;
  // ZIP_TRUNCATE makes a path reused across cases start from an empty archive.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  // ASSERT inside a void helper returns only from write_zip. The caller goes on with a partial
  // archive, but the failure is recorded.
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& e : entries) {
    // With freep 0, libzip does not own the buffer and reads it at zip_close, so each entry's
    // content must live until then; the caller's vector keeps it alive.
    zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    // The name is stored as given, so names with a .. component or a leading / reach the archive
    // unchanged for the refusal cases.
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
    if (e.link) {
      // Unix external attributes carry the file mode in their upper 16 bits. S_IFLNK | 0777 marks
      // the entry as a symbolic link.
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class FmuHost : public SimFolder {
 protected:
  static std::string description() { return slurp(COUNTER_DESCRIPTION); }
  static std::string binary() { return slurp(COUNTER_BINARY); }

  // The counter packaged again with `description` and its binary under `binary_name`.
  std::string counter_with(const std::string& name, const std::string& text,
                           const std::string& binary_name = "binaries/linux64/counter.so") {
    const std::string archive = path(name);
    // The new archive holds only these two entries.
    write_zip(archive, {{"modelDescription.xml", text}, {binary_name, binary()}});
    return archive;
  }
};

// ---- Steps, time and values -----------------------------------------------------------------

TEST_F(FmuHost, EachCycleIsOneCommunicationStepAtItsTime) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
  // Traced with increment 1.5: one step gives count 1 and angle 1.5 (odd). With increment 2 and
  // offset 0.5, the angles are 1×2+0.5=2.5, then 4.5.
  const Case cases[] = {
      // the default step of the description, 0.5 s; the time at the end of each step
      {{"-n", "3", "--time", "-p", "count,angle,parity,lastStep"},
       {"cycle,time,count,angle,parity,lastStep", "1,0.5,1,1.5,Counter::odd,0.5", "2,1,2,3,Counter::even,0.5",
        "3,1.5,3,4.5,Counter::odd,0.5"}},
      // --step reaches the FMU as its communication step
      {{"--step", "0.25", "-n", "2", "--time", "-p", "count,lastStep"},
       {"cycle,time,count,lastStep", "1,0.25,1,0.25", "2,0.5,2,0.25"}},
      // a parameter and an input set before the start
      {{"--set", "increment=2", "-s", "offset=0.5", "-n", "2", "-p", "angle"},
       {"cycle,angle", "1,2.5", "2,4.5"}},
      // row 0: the values after the start, before any step
      {{"--initial-row", "-n", "1", "--time", "-p", "count,parity,enabled"},
       {"cycle,time,count,parity,enabled", "0,0,0,Counter::even,true", "1,0.5,1,Counter::odd,true"}},
      // without --print: the outputs; reals in the shortest text that reads back the same
      {{"-n", "1", "--step", "0.1"}, {"cycle,count,angle,parity", "1,1,1.5,Counter::odd"}},
      {{"-n", "1", "--real-format", "%.3f", "-p", "angle"}, {"cycle,angle", "1,1.500"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {COUNTER_FMU};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SimResult r = run_sim(args);
    // Every case has at least two options, so indexing [1] is in range.
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), c.expected);
  }
}

TEST_F(FmuHost, EachInputRowFeedsOneCommunicationStep) {
  // Row 1: count 1, angle 1.5+1=2.5. Row 2: enabled false holds the count at 1, and the empty cell
  // keeps offset 1, so the angle stays 2.5. Row 3: count 2, angle 3−1=2.
  const std::string inputs = file("in.csv", "enabled,offset\ntrue,1\nfalse,\n1,-1\n");
  const SimResult r = run_sim({COUNTER_FMU, "-i", inputs, "--time", "-p", "count,angle"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {"cycle,time,count,angle", "1,0.5,1,2.5", "2,1,1,2.5",
                                             "3,1.5,2,2"};
  EXPECT_EQ(lines(r.out), expected);
}

TEST_F(FmuHost, ListShowsEachVariableWithItsCausalityAndType) {
  const SimResult r = run_sim({COUNTER_FMU, "--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows;
  for (const std::string& line : lines(r.out)) {
    if (!line.empty() && line[0] != '#')
      rows.push_back(line);
  }
  // Rows follow the description's order. The enumeration's type lists its items after E|.
  const std::vector<std::string> expected = {
      "path\tkind\ttype",
      "increment\tparameter\tR",
      "offset\tinput\tR",
      "enabled\tinput\tB",
      "count\toutput\tI",
      "angle\toutput\tR",
      "parity\toutput\tE|Counter::even|Counter::odd",
      "lastStep\tlocal\tR",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(FmuHost, MistakesAreRefusedBeforeTheFirstStep) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  // Single-column input files whose column names a parameter or an output, both of which -i must
  // refuse.
  const std::string parameter_column = file("parameter.csv", "increment\n2\n");
  const std::string output_column = file("output.csv", "angle\n2\n");
  const Case cases[] = {
      {{"--set", "count=3"},
       "count is an output of the model, which every cycle overwrites; only inputs can be set"},
      {{"--set", "enabled=maybe"}, "\"maybe\" is not a value of enabled (type B: true, false, 1 or 0)"},
      {{"--set", "offset=1x"}, "\"1x\" is not a value of offset"},
      {{"-i", parameter_column},
       "increment is a parameter of the model, set once before the start with --set"},
      {{"-i", output_column}, "angle is an output of the model"},
      {{"-p", "count,nothing"}, "the model has no variable nothing"},
      {{"--panel", COUNTER_FMU}, "is not the panel FMU: it has no Boolean input rightWarning"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {COUNTER_FMU};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SimResult r = run_sim(args);
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Each mistake is caught before a step, so no header line is printed either.
    EXPECT_EQ(r.out, "") << "nothing runs";
  }
}

// An FMU that gives no default step is listed as any other, and runs by the run's period (the
// panel's cycle) unless --step says otherwise, which a note says once.
TEST_F(FmuHost, WithoutADefaultStepTheFmuStepsByThePeriod) {
  // Drops the stepSize attribute, so the description has no default step.
  const std::string fmu = counter_with("nostep.fmu", replaced_once(description(), " stepSize=\"0.5\"", ""));
  const SimResult list = run_sim({fmu, "--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> listed = lines(list.out);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "lastStep\tlocal\tR"), listed.end()) << list.out;
  EXPECT_EQ(list.err, "") << "a listing takes no step";

  const std::string note =
      " gives no default step size (DefaultExperiment stepSize): it steps by the period, ";
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> expected;
    std::string step_noted;  // empty: no note
  };
  // The default period of 33 ms gives 0.033 s steps, and --period 100 gives 0.1 s. An explicit
  // --step leaves nothing to note.
  const Case cases[] = {
      {{}, {"cycle,time,lastStep", "1,0.033,0.033", "2,0.066,0.033"}, "0.033 s"},
      {{"--period", "100"}, {"cycle,time,lastStep", "1,0.1,0.1", "2,0.2,0.1"}, "0.1 s"},
      {{"--step", "0.25"}, {"cycle,time,lastStep", "1,0.25,0.25", "2,0.5,0.25"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
    std::vector<std::string> args = {fmu, "-n", "2", "--time", "-p", "lastStep"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const SimResult r = run_sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), c.expected);
    if (c.step_noted.empty()) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    // find equal to rfind means the note appears at most once.
    EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << "once: " << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(contains(r.err, "harrowSim: note: " + fmu + note + c.step_noted)) << r.err;
  }
}

TEST_F(FmuHost, StepThatIsNoPositiveNumberIsACommandLineError) {
  // Each of these must fail as a command-line error, with status 2 rather than the status 1 of a
  // run that fails.
  for (const char* step : {"0", "-0.5", "abc", "nan", "inf", "1x", " "}) {
    const SimResult r = run_sim({COUNTER_FMU, "--step", step});
    EXPECT_EQ(r.status, 2) << step << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "--step expects a positive number of seconds")) << r.err;
  }
  // --step given to a model plug-in is a command-line error too.
  const SimResult plugin = run_sim({GYREX_LIBRARY, "--step", "0.1"});
  EXPECT_EQ(plugin.status, 2) << plugin.err;
  EXPECT_TRUE(contains(plugin.err, "--step is the communication step of an FMU")) << plugin.err;
}

// ---- State files ------------------------------------------------------------------------------

TEST_F(FmuHost, SavedStateContinuesAtTheTimeItWasSavedAt) {
  const std::string state = path("counter.state");
  // Three 0.5 s steps: the state holds count 3 at time 1.5.
  SimResult r = run_sim({COUNTER_FMU, "-n", "3", "--save-state", state});
  ASSERT_EQ(r.status, 0) << r.err;
  // The counter refuses a step that does not start where the last one ended: the run goes on
  // from 1.5 s, not from the start time.
  r = run_sim({COUNTER_FMU, "--load-state", state, "-n", "2", "--time", "-p", "count,enabled"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Going on from time 1.5, the first step ends at 2 with count 4.
  const std::vector<std::string> expected = {"cycle,time,count,enabled", "1,2,4,true", "2,2.5,5,true"};
  EXPECT_EQ(lines(r.out), expected);
  // An input given with the state overrides the state's.
  r = run_sim({COUNTER_FMU, "--load-state", state, "-s", "enabled=false", "-p", "count"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With enabled false no step counts, so the last row still shows 3.
  EXPECT_EQ(lines(r.out).back(), "1,3");
}

// An FMU's state as harrow's model FMUs serialize it (fmi2SerializeFMUstate, state_format.h):
// the FMU's header around a dump of `dump_size` bytes.
std::string serialized_by_an_fmu(std::uint32_t dump_size) {
  namespace format = fmi::state_format;
  // The FMU's header, followed by a zero-filled dump of dump_size bytes.
  std::string bytes(format::kHeaderSize + dump_size, '\0');
  std::memcpy(bytes.data(), format::kMagic, sizeof format::kMagic);
  std::memcpy(bytes.data() + format::kVersionAt, &format::kVersion, sizeof format::kVersion);
  std::memcpy(bytes.data() + format::kDumpSizeAt, &dump_size, sizeof dump_size);
  // The model checksum field is filled with spaces. The expected messages for this file name only
  // its kind.
  bytes.replace(format::kModelChecksumAt, format::kChecksumLength, std::string(format::kChecksumLength, ' '));
  return bytes;
}

// Each kind of file given to --load-state, to an FMU and to a model plug-in: the reader's own kind
// loads, and any other is refused with its kind named.
TEST_F(FmuHost, EachKindOfStateFileIsNamedByBothReaders) {
  const std::string fmu_state = path("fmu.state");
  const std::string plugin_state = path("plugin.state");
  ASSERT_EQ(run_sim({COUNTER_FMU, "-n", "3", "--save-state", fmu_state}).status, 0);
  ASSERT_EQ(run_sim({GYREX_LIBRARY, "--save-state", plugin_state}).status, 0);
  const std::string saved = slurp(fmu_state);
  // The assertion checks only the marker, the first 8 bytes.
  ASSERT_EQ(saved.compare(0, 8, "HRWSIMFS"), 0) << "harrowSim's FMU states have a marker of their own";
  std::string damaged = saved;
  // Flips one bit of the last byte, which is in the body: the header still reads as an FMU state,
  // and only the checksum tells the difference.
  damaged.back() = static_cast<char>(damaged.back() ^ 0x40);
  std::string format1 = slurp(plugin_state);
  // A plug-in state relabelled with the format-1 marker.
  format1.replace(0, 8, "HRWSTAT1");
  // Written before harrowSim's FMU states had a marker of their own: the FMU's marker.
  const std::string earlier = "HRWFMUST" + saved.substr(8);
  // A 64-byte dump behind the FMU's header.
  const std::string serialized = serialized_by_an_fmu(64);
  struct Case {
    std::string name;
    std::string content;
    const char* fmu;     // what the FMU says; null: it loads
    const char* plugin;  // what the plug-in says
  };
  const Case cases[] = {
      {"fmu.state", saved, nullptr, "is a state saved from an FMU; a model plug-in restores only"},
      {"earlier.state", earlier, nullptr, "is a state saved from an FMU; a model plug-in restores only"},
      {"plugin.state", slurp(plugin_state), "is a state saved from a model plug-in; an FMU restores only",
       nullptr},
      {"format1.state", format1, "is a state saved from a model plug-in; an FMU restores only",
       "is a state of the older format 1"},
      {"serialized.state", serialized,
       "is a state serialized by an FMU (fmi2SerializeFMUstate), not a state file saved by harrowSim",
       "is a state serialized by an FMU (fmi2SerializeFMUstate), not a state file saved by harrowSim"},
      {"cut.state", earlier.substr(0, earlier.size() - 1), "does not hold a whole FMU state",
       "is a state saved from an FMU"},
      {"damaged.state", damaged, "is damaged: the checksum of its body does not match",
       "is a state saved from an FMU"},
      {"other.state", replaced_once(saved, "harrow-tests-counter-1", "harrow-tests-counter-2"),
       "was saved from another FMU", "is a state saved from an FMU"},
      {"text.state", "hello", "is not a saved harrowSim state", "is not a saved harrowSim state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string state = file(c.name, c.content);
    // One more step after a three-step state gives time 2 and count 4.
    const SimResult fmu = run_sim({COUNTER_FMU, "--load-state", state, "-n", "1", "--time", "-p", "count"});
    if (c.fmu == nullptr) {
      ASSERT_EQ(fmu.status, 0) << fmu.err;
      EXPECT_EQ(lines(fmu.out).back(), "1,2,4") << "the counter goes on from the third step";
    } else {
      EXPECT_EQ(fmu.status, 1);
      EXPECT_TRUE(contains(fmu.err, c.fmu)) << fmu.err;
    }
    const SimResult plugin = run_sim({GYREX_LIBRARY, "--load-state", state});
    if (c.plugin == nullptr) {
      EXPECT_EQ(plugin.status, 0) << plugin.err;
    } else {
      EXPECT_EQ(plugin.status, 1);
      EXPECT_TRUE(contains(plugin.err, c.plugin)) << plugin.err;
    }
    // A refusal must be a short message and never echo the file's contents; a 300-byte cap checks
    // that.
    for (const std::string& err : {fmu.err, plugin.err})
      EXPECT_LT(err.size(), 300u) << "a message, not the file's bytes: " << err;
  }
}

// ---- Lookup -------------------------------------------------------------------------------------

TEST_F(FmuHost, BareFmuNameIsLookedUpInHarrowModelsThenInTheBuild) {
  SimRun run{{"counter.fmu", "-n", "1", "-p", "count"}};
  // HARROW_MODELS points at the folder holding the built counter.fmu, so the bare name resolves
  // there.
  run.env = {{"HARROW_MODELS", fs::path(COUNTER_FMU).parent_path().string()}};
  SimResult r = run_sim(run);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).back(), "1,1");

  fs::create_directories(path("empty"));
  run = SimRun{{"nowhere.fmu"}};
  run.env = {{"HARROW_MODELS", path("empty")}};
  r = run_sim(run);
  EXPECT_EQ(r.status, 1);
  // The normalized path ends in a separator, so the expected message appends fmus directly.
  const std::string build =
      (fs::path(HARROWSIM_PROGRAM).parent_path() / ".." / "..").lexically_normal().string();
  EXPECT_TRUE(contains(r.err, "no model nowhere.fmu: looked in " + path("empty") + ", " + build + "fmus"))
      << r.err;
}

// ---- Broken archives ----------------------------------------------------------------------------

TEST_F(FmuHost, BrokenArchivesAreRefusedWithAClearMessage) {
  const std::string text = description();
  const std::string fmu = slurp(COUNTER_FMU);
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;  // empty: `bytes` are the archive
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"no description",
       {{"binaries/linux64/counter.so", binary()}},
       "",
       "has no modelDescription.xml at its root"},
      {"wrong binary name",
       {{"modelDescription.xml", text}, {"binaries/linux64/Counter.so", binary()}},
       "",
       "has no binaries/linux64/counter.so (the binary its modelIdentifier \"counter\" names; "
       "binaries/linux64 "
       "holds Counter.so)"},
      {"truncated zip", {}, fmu.substr(0, fmu.size() / 2), "is not a readable zip archive"},
      {"not a zip", {}, "modelDescription.xml", "is not a readable zip archive"},
      {"an entry with ..",
       {{"modelDescription.xml", text}, {"binaries/../../escaped.txt", "out"}},
       "",
       "entry \"binaries/../../escaped.txt\" is refused: a name with a .. component"},
      {"an entry from the root", {{"/tmp/absolute.txt", "out"}}, "", "is refused: a name that starts with /"},
      {"a link",
       {{"modelDescription.xml", text}, {"resources/link", "/etc/passwd", true}},
       "",
       "is refused: it is a link"},
      {"a duplicate value reference",
       {{"modelDescription.xml",
         replaced_once(text, "name=\"offset\" valueReference=\"1\"", "name=\"offset\" valueReference=\"0\"")},
        {"binaries/linux64/counter.so", binary()}},
       "",
       "Real value reference 0 is used by both \"increment\" and \"offset\" (aliases, but both can be set)"},
      {"a description that is no XML",
       {{"modelDescription.xml", text.substr(0, text.size() / 2)}, {"binaries/linux64/counter.so", binary()}},
       "",
       "modelDescription.xml is not well-formed XML"},
      {"a guid the binary does not know",
       {{"modelDescription.xml", replaced_once(text, "counter-1}", "counter-9}")},
        {"binaries/linux64/counter.so", binary()}},
       "",
       "the FMU refused to make an instance (fmi2Instantiate returned none)"},
      {"a binary that is no library",
       {{"modelDescription.xml", text}, {"binaries/linux64/counter.so", "not a library"}},
       "",
       "binaries/linux64/counter.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path serves every case and is removed first, so each archive is made from scratch.
    const std::string archive = path("broken.fmu");
    fs::remove(archive);
    if (c.entries.empty())
      file("broken.fmu", c.bytes);
    else
      write_zip(archive, c.entries);
    // TMPDIR points inside the test folder so the unpack folder can be checked empty afterwards.
    fs::create_directories(path("tmp/inner"));
    SimRun run{{archive, "-n", "1"}};
    run.env = {{"TMPDIR", path("tmp/inner")}};
    const SimResult r = run_sim(run);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "");
    // binaries/../../escaped.txt, resolved from a folder made in tmp/inner, would land at
    // tmp/inner/escaped.txt.
    EXPECT_FALSE(fs::exists(path("tmp/inner/escaped.txt"))) << "an entry landed outside the folder";
    EXPECT_TRUE(fs::is_empty(path("tmp/inner"))) << "the unpacked folder is left behind";
  }
}

// ---- The unpacked folder ------------------------------------------------------------------------

TEST_F(FmuHost, TheUnpackedFolderIsRemovedAfterARunAFailureAndAnInterrupt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double interrupt_after;
    int status;
    const char* message;
  };
  // The interrupt case runs practically forever with output discarded and is interrupted after 0.5
  // s. An interrupted run is expected to exit with status 0.
  const Case cases[] = {
      {"a run", {COUNTER_FMU, "-n", "3"}, 0, 0, ""},
      {"a list", {COUNTER_FMU, "--list"}, 0, 0, ""},
      {"a failure after the start",
       {COUNTER_FMU, "-n", "2", "--load-state", path("missing.state")},
       0,
       1,
       "cannot read"},
      {"an interrupt", {COUNTER_FMU, "-n", "1000000000", "-o", "/dev/null"}, 0.5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tmp = path("tmp");
    fs::create_directories(tmp);
    SimRun run{c.args};
    run.env = {{"TMPDIR", tmp}};
    run.interrupt_after_seconds = c.interrupt_after;
    // The 30-second timeout ensures a run that ignores the interrupt ends the test instead of
    // hanging it.
    run.timeout_seconds = 30;
    const SimResult r = run_sim(run);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // gtest evaluates the streamed message only on failure, so the iterator is dereferenced only
    // when the folder is not empty.
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
  }
  // The folder is made where TMPDIR says: a TMPDIR that does not exist stops the run.
  SimRun run{{COUNTER_FMU}};
  // A TMPDIR pointing to a folder that does not exist.
  run.env = {{"TMPDIR", path("no/such/folder")}};
  const SimResult r = run_sim(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "cannot make a temporary folder to unpack the FMU in")) << r.err;
}

}  // namespace
}  // namespace harrow::test
