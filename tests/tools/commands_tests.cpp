// The command lines of shxc and shxdump: files, messages and exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

namespace fs = std::filesystem;

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::path(::testing::TempDir()) /
                 ("shxtools_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  int shxc(const std::vector<std::string>& arguments) {
    err_.str("");
    return tools::run_shxc(arguments, err_);
  }

  int shxdump(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    return tools::run_shxdump(arguments, out_, err_);
  }

  fs::path directory_;
  std::ostringstream out_;
  std::ostringstream err_;
};

const std::string good_source = "*0,4,demo\n21,7,0,0\n*65,4,\n2,1,040,0\n";

TEST_F(CommandTest, ShxcWritesTheFontBesideTheSourceOrWhereToldAndNothingElse) {
  write("demo.shp", good_source);
  ASSERT_EQ(shxc({path("demo.shp")}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  const tools::CompileResult expected = tools::compile_shape_source(good_source);
  EXPECT_EQ(read("demo.shx"), std::string(expected.font.begin(), expected.font.end()));

  ASSERT_EQ(shxc({"-o", path("other.font"), path("demo.shp")}), 0) << err_.str();
  EXPECT_EQ(read("other.font"), read("demo.shx"));
  // No temporary file is left behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"demo.shp", "demo.shx", "other.font"}));
}

TEST_F(CommandTest, ShxcReportsSourceErrorsAsFileAndLineAndWritesNothing) {
  write("bad.shp", "*0,4,demo\n21,7,0,0\n*65,3,\n2,1,040,0\n*66,2,\n6,0\n");
  EXPECT_EQ(shxc({path("bad.shp")}), 1);
  EXPECT_EQ(err_.str(), path("bad.shp") + ":3: header gives 3 bytes, the shape has 4\n" + path("bad.shp") +
                            ":6: restore (code 6) without a save\n");
  EXPECT_EQ(files(), std::vector<std::string>{"bad.shp"});
}

TEST_F(CommandTest, ShxcRefusesBadUsageAndUnreadableFiles) {
  EXPECT_EQ(shxc({}), 2);
  EXPECT_EQ(err_.str(), "usage: shxc SOURCE [-o OUT.shx]\n");
  EXPECT_EQ(shxc({"a.shp", "b.shp"}), 2);
  EXPECT_EQ(shxc({"a.shp", "-o"}), 2);
  EXPECT_EQ(shxc({"-x", "a.shp"}), 2);

  EXPECT_EQ(shxc({path("missing.shp")}), 1);
  EXPECT_EQ(err_.str(), "shxc: " + path("missing.shp") + ": No such file or directory\n");

  write("font.shx", good_source);  // the default output would be the source itself
  EXPECT_EQ(shxc({path("font.shx")}), 1);
  EXPECT_EQ(err_.str(), "shxc: " + path("font.shx") + ": the output would replace the source\n");

  write("demo.shp", good_source);
  EXPECT_EQ(shxc({path("demo.shp"), "-o", path("no/such/dir/demo.shx")}), 1);
  EXPECT_EQ(err_.str().rfind("shxc: " + path("no/such/dir/demo.shx") + ": ", 0), 0u) << err_.str();
}

// The output is compared with the source as files, not as names: every
// spelling of the source, a link to it and a second hard link are refused,
// and the source stays as it was.
TEST_F(CommandTest, ShxcRefusesEveryNameOfTheSourceAsItsOutput) {
  write("a.shp", good_source);
  fs::create_directory(directory_ / "sub");
  fs::create_hard_link(path("a.shp"), path("hard.shp"));
  fs::create_symlink("a.shp", path("soft.shp"));
  const std::string outputs[] = {
      "a.shp", "./a.shp", path("a.shp"), path("sub/../a.shp"), directory_.string() + "//./a.shp",
      path("hard.shp"), path("soft.shp"),
  };
  const fs::path previous = fs::current_path();
  fs::current_path(directory_);  // so that "./a.shp" names the source
  for (const std::string& output : outputs) {
    EXPECT_EQ(shxc({"a.shp", "-o", output}), 1) << output;
    EXPECT_EQ(err_.str(), "shxc: " + output + ": the output would replace the source\n");
    EXPECT_EQ(read("a.shp"), good_source) << output;
  }
  fs::current_path(previous);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.shp", "hard.shp", "soft.shp", "sub"}));
}

// A device named as the output is written to, never replaced by a file (as
// root a rename would replace it). Nodes of the kinds of /dev/null and
// /dev/full are made here, so nothing happens to the system's own.
TEST_F(CommandTest, ShxcWritesIntoADeviceAndReportsAFullOne) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices, major 1
    int status;
    std::string error;  // after "shxc: PATH"
  };
  const Case cases[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, ": No space left on device\n"},
  };
  write("demo.shp", good_source);
  for (const Case& row : cases) {
    if (::mknod(path(row.name).c_str(), S_IFCHR | 0666, makedev(1, row.minor)) != 0) {
      GTEST_SKIP() << "cannot make a device node here";
    }
    EXPECT_EQ(shxc({path("demo.shp"), "-o", path(row.name)}), row.status) << row.name;
    EXPECT_EQ(err_.str(), row.error.empty() ? "" : "shxc: " + path(row.name) + row.error) << row.name;
    EXPECT_EQ(fs::symlink_status(path(row.name)).type(), fs::file_type::character) << row.name << ": replaced";
    EXPECT_EQ(files(), (std::vector<std::string>{"demo.shp", row.name})) << row.name << ": something left behind";
    fs::remove(path(row.name));
  }
}

TEST_F(CommandTest, ShxdumpPrintsTheSourceAndReportsProblemsWithStatus1) {
  write("demo.shp", good_source);
  ASSERT_EQ(shxc({path("demo.shp")}), 0);
  EXPECT_EQ(shxdump({path("demo.shx")}), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_NE(out_.str().find("; A\n*65,4,\n2,1,040,0\n"), std::string::npos) << out_.str();

  std::string font = read("demo.shx");
  font[28] = 9;  // nine shapes claimed
  write("broken.shx", font);
  EXPECT_EQ(shxdump({path("broken.shx")}), 1);
  EXPECT_NE(err_.str().find(path("broken.shx") + ": index of 9 entries runs past the end of the file\n"),
            std::string::npos)
      << err_.str();

  EXPECT_EQ(shxdump({}), 2);
  EXPECT_EQ(err_.str(), "usage: shxdump FONT.shx\n");
  EXPECT_EQ(shxdump({path("missing.shx")}), 1);
  EXPECT_EQ(err_.str(), "shxdump: " + path("missing.shx") + ": No such file or directory\n");
}

}  // namespace
