#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/Tasks.h"
#include "engines/mysql/DBConnMySQL.h"
#include "mysqlclient/ClientLibrary.h"
#include "support/CompanionRun.h"
#include "support/ScratchFolder.h"
#include "util/Files.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using testing::TAnswer;

class TaskCommandTest : public ::testing::Test {
 protected:
  TAnswer Run(const std::vector<std::string>& arguments) { return testing::RunInProcess(arguments); }

  testing::TScratchFolder folder_;
  const std::string file_ = folder_ / "shop.vlt";
  const std::string reference_ = "mysql://reader:s3cret@127.0.0.1:1/shop";
  const std::string target_ = "MySQL:server=h;database=my db;username=x;password=p%3Bw";
};

TEST_F(TaskCommandTest, WritesAPairWithoutConnectingAndShowsIt) {
  const TAnswer written = Run({"task", "new", file_, reference_, target_});
  EXPECT_EQ(written.status, 0) << written.err;
  struct stat status {};
  ASSERT_EQ(stat(file_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_THAT(ReadFileText(file_), Not(HasSubstr("s3cret")));

  const TAnswer shown = Run({"task", "show", file_});
  EXPECT_EQ(
      shown.out,
      "reference: MySQL\n  server: 127.0.0.1\n  database: shop\n  username: reader\n  password: (hidden)\n  port: 1\n"
      "target: MySQL\n  server: h\n  database: my db\n  username: x\n  password: (hidden)\n  port: 3306\n");
  const TAnswer open = Run({"task", "show", file_, "--show-passwords"});
  EXPECT_THAT(open.out, HasSubstr("  password: s3cret\n"));
  EXPECT_THAT(open.out, HasSubstr("  password: p;w\n"));
}

TEST_F(TaskCommandTest, KeepsHowServersAreReached) {
  Run({"task", "new", file_, reference_, target_});
  const std::string plain = ReadFileText(file_);
  Run({"task", "new", file_, reference_, target_, "--tls", "preferred", "--client", "native"});
  EXPECT_EQ(ReadFileText(file_), plain) << "what is the standard is not written";

  const std::string local = "mysql://reader:@localhost/shop";
  const TAnswer written = Run({"task", "new", file_, local, target_ + ";tls=OFF;client=library;read_timeout=5",
                               "--tls-ca", "/ca.pem", "--socket", "own.sock", "--read-timeout", "7"});
  EXPECT_EQ(written.status, 0) << written.err;
  const std::string shown = Run({"task", "show", file_}).out;
  EXPECT_THAT(shown, HasSubstr("  port: 0\n  tls: required\n  tls_ca: /ca.pem\n  socket: " +
                               std::filesystem::absolute("own.sock").string() + "\n  read_timeout: 7\n"));
  EXPECT_THAT(shown, HasSubstr("  client: library\n  read_timeout: 7\n")) << "the option counts before the source";

  TSourceSettings settings;  // as of "--tls verify-ca --read-timeout 600"
  settings.Client.Tls = ETls::VerifyCa;
  settings.Given = {"tls", "read_timeout"};
  const TMadeTask task = MakeTask(file_, settings);
  const auto& client = dynamic_cast<TMyConnection&>(task.connections.reference->GetConnectionObject()).Options;
  EXPECT_EQ(client.Tls, ETls::VerifyCa);
  EXPECT_EQ(client.CaFile, "/ca.pem");
  EXPECT_EQ(client.ReadTimeout, 600);

  for (const char* value : {"tls=on", "client=", "read_timeout=-1", "read_timeout=1x", "allow_old_login=yes"})
    EXPECT_THAT(Run({"task", "new", file_, reference_, std::string("MySQL:password=;") + value}).err,
                HasSubstr(": it must be "))
        << value;
}

TEST_F(TaskCommandTest, AFileOfCreationTextsCannotBePartOfOne) {
  WriteFileText(file_, "as it was");
  const TAnswer answer = Run({"task", "new", file_, folder_ / "a.sql", target_});
  EXPECT_EQ(answer.status, 2);
  EXPECT_THAT(answer.err, HasSubstr("a.sql is a script file, which cannot be part of a task file"));
  EXPECT_EQ(ReadFileText(file_), "as it was");
}

TEST_F(TaskCommandTest, StandsWhereverAPairIsAskedFor) {
  Run({"task", "new", file_, reference_, target_});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"compare", file_}, {"script", file_}, {"sync", file_, "--yes"}}) {
    const TAnswer answer = Run(arguments);
    EXPECT_EQ(answer.status, 2);
    EXPECT_THAT(answer.err, HasSubstr("127.0.0.1")) << "the reference is connected first";
  }
  EXPECT_THAT(Run({"compare", file_, target_}).err, HasSubstr("a task file holds both sides already"));
  EXPECT_THAT(Run({"compare", reference_}).err, HasSubstr("TARGET is required"));
}

TEST_F(TaskCommandTest, AnEmptyPasswordIsStoredWithAWarning) {
  const std::string source = "mysql://reader@h/d", none = "MySQL:server=h;database=d";
  const struct {
    std::string reference, target;
    int warnings;
  } cases[] = {{source, none, 1}, {source, source, 2}, {reference_, target_, 0}, {"mysql://reader:@h/d", none, 0}};
  for (const auto& c : cases) {
    const TAnswer answer = Run({"task", "new", file_, c.reference, c.target});
    EXPECT_EQ(answer.status, 0);
    int found = 0;
    const std::string warning =
        "warning: no password was given for reader@h, and there is no terminal to ask on: an "
        "empty one is stored; give it by --password-file";
    for (std::size_t at = answer.err.find(warning); at != std::string::npos; at = answer.err.find(warning, at + 1))
      ++found;
    EXPECT_EQ(found, c.warnings) << answer.err;
  }
  WriteFileText(folder_ / "pw", "");
  EXPECT_EQ(Run({"task", "new", file_, source, source, "--password-file", folder_ / "pw"}).err, "");
  EXPECT_EQ(testing::RunInProcess({"task", "new", file_, source, source}, [](const auto&, bool) { return ""; }).err,
            "");
}

TEST_F(TaskCommandTest, ValuesAreShownAsTheyCanBeGiven) {
  Run({"task", "new", file_,
       "MySQL:server=h%0A  password: x;database=50%25;password=", "MySQL:database=%C2%9B%C3%A4%09"});
  const TAnswer shown = Run({"task", "show", file_});
  EXPECT_THAT(shown.out, HasSubstr("  server: h%0A  password: x\n  database: 50%25\n"));
  EXPECT_THAT(shown.out, HasSubstr("  database: %C2\x9B\xC3\xA4%09\n"));
}

// Nothing of the file is served by halves: the port it shows is the one that is used.
TEST_F(TaskCommandTest, APortBeyondTheLastIsRefusedAtTheConnection) {
  TDBConnMySQL wrong(std::make_unique<TLibraryConnection>(), "127.0.0.1", 70000, "d", "u", "");
  NewTaskFile(file_, wrong, wrong);
  EXPECT_THAT(Run({"compare", file_}).err, HasSubstr("70000 is no port: it must be a number from 1 to 65535"));
}

TEST_F(TaskCommandTest, BadInputIsNamed) {
  WriteFileText(folder_ / "damaged.vlt", "VL10nonsense");
  Run({"task", "new", file_, reference_, target_});
  const std::string whole = ReadFileText(file_);
  WriteFileText(folder_ / "cut.vlt", whole.substr(0, whole.size() - 8));
  for (const char* name : {"damaged.vlt", "cut.vlt", "none.vlt"}) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"task", "show", folder_ / name}, {"compare", folder_ / name}}) {
      const TAnswer answer = Run(arguments);
      EXPECT_EQ(answer.status, 2);
      EXPECT_THAT(answer.err, HasSubstr(name));
      EXPECT_EQ(std::count(answer.err.begin(), answer.err.end(), '\n'), 1) << answer.err;
    }
  }
  EXPECT_THAT(Run({"task", "new", folder_ / "shop.txt", reference_, target_, "--password-file", "/none"}).err,
              HasSubstr("must end in .vlt"))
      << "before anything is asked for";
  EXPECT_THAT(Run({"task"}).err, HasSubstr("velmora-cli: "));
  EXPECT_EQ(Run({"task", "new", "--version"}).status, 0);
}

}  // namespace
}  // namespace velmora
