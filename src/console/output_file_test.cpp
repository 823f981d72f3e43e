#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ldsgen::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it.
class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("ldsgen-output-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes `text` through an opened output and stores it when `commit`.
  static bool write(OpenedScript* opened, const std::string& text, bool commit) {
    if (opened->status != OpenedScript::kOpened) return false;
    opened->file->sink().write(text.data(), text.size());
    std::string why;
    return !commit || opened->file->commit(&why);
  }
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
};

constexpr char kScript[] = "!*********************************************!\nTITLE: t\n";

// A script is stored whole under its name, replaces only a script of ldsgen's, and leaves the
// name as it was when it is not committed; no temporary file stays behind.
TEST_F(OutputFile, AScriptReplacesOnlyAScript) {
  OpenedScript fresh = open_script_file(path("s.inp"));
  ASSERT_TRUE(write(&fresh, kScript, true));
  fresh.file.reset();
  EXPECT_EQ(get("s.inp").substr(0, 10), std::string(kScript).substr(0, 10));

  put("mine.txt", "my own notes\n");
  EXPECT_EQ(open_script_file(path("mine.txt")).status, OpenedScript::kNotAScript);
  EXPECT_EQ(get("mine.txt"), "my own notes\n");

  OpenedScript left = open_script_file(path("s.inp"));
  ASSERT_TRUE(write(&left, "!*** half", false));
  left.file.reset();  // stopped before it was complete
  EXPECT_EQ(get("s.inp").substr(0, 10), std::string(kScript).substr(0, 10));
  EXPECT_EQ(files(), 2u);
}

// An SVG or an R script is checked without anything being made: a name that is free, one of
// ldsgen's, or the user's own file.
TEST_F(OutputFile, OutputsAreCheckedWithoutBeingMade) {
  EXPECT_EQ(check_output_file(path("d.svg"), true).status, OpenedScript::kOpened);
  EXPECT_EQ(check_output_file(path("m.R"), false).status, OpenedScript::kOpened);
  put("mine.svg", "<svg/>");
  put("mine.R", "x <- 1\n");
  EXPECT_EQ(check_output_file(path("mine.svg"), true).status, OpenedScript::kNotAScript);
  EXPECT_EQ(check_output_file(path("mine.R"), false).status, OpenedScript::kNotAScript);
  EXPECT_EQ(check_output_file(path("no/such/folder.svg"), true).status, OpenedScript::kFailed);
  EXPECT_EQ(files(), 2u);
}

// Names that lead to one file are one; a name not there yet is known by its folder.
TEST_F(OutputFile, NamesOfOneFileHaveOneIdentity) {
  put("a.inp", kScript);
  EXPECT_EQ(file_identity(path("a.inp")), file_identity((folder_ / "." / "a.inp").string()));
  EXPECT_NE(file_identity(path("a.inp")), file_identity(path("b.inp")));
  EXPECT_EQ(file_identity(path("new.inp")), file_identity((folder_ / "." / "new.inp").string()));
}

// The data file's beginning: nothing for a file not there, a reason for a folder, the text of
// a file, whole when it is short.
TEST_F(OutputFile, TheDataFilesBeginningIsRead) {
  EXPECT_EQ(read_data_beginning(path("none.dat")).status, DataBeginning::kAbsent);
  fs::create_directories(folder_ / "folder");
  const DataBeginning folder = read_data_beginning(path("folder"));
  EXPECT_EQ(folder.status, DataBeginning::kUnreadable);
  EXPECT_EQ(folder.why, "it is a folder");
  put("d.dat", "1 2 3\n4 5 6\n");
  const DataBeginning data = read_data_beginning(path("d.dat"));
  EXPECT_EQ(data.status, DataBeginning::kRead);
  EXPECT_EQ(data.text, "1 2 3\n4 5 6\n");
  EXPECT_TRUE(data.whole);
}

}  // namespace
}  // namespace ldsgen::testing
