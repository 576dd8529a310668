// The companion against a real server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "mysqltext/StatementReader.h"
#include "support/LiveCompanion.h"
#include "util/Errors.h"
#include "util/Files.h"
#include "util/Format.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TLiveDatabase;
using testing::TPrivateServer;

using testing::TAnswer;

void Load(TLiveDatabase& database, const std::string& file) {
  const std::string script = ReadFileText(std::string(VELMORA_SOURCE_DIR "/examples/live/") + file);
  TStatementReader reader(script);
  for (TStatement statement; reader.Next(statement);) database.Run(std::string(statement.text));
}

class LiveCompanionTest : public testing::TLiveCompanion {};

TEST_F(LiveCompanionTest, ComparesRunsTheScriptAndFindsNothingMore) {
  TLiveDatabase reference("shop_reference"), target("shop_target");
  Load(reference, "reference.sql");
  Load(target, "target.sql");
  const std::vector<std::string> pair{Source("shop_reference"), Source("shop_target")};
  const TAnswer different = Run({"compare", pair[0], pair[1]});
  EXPECT_EQ(different.status, 1) << different.err;
  EXPECT_THAT(different.out, HasSubstr("    + New column phone\n"));
  const TAnswer ran = Run({"sync", pair[0], pair[1], "--yes"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "13 statements ran on localhost.shop_target.\n");
  const TAnswer identical = Run({"compare", pair[0], pair[1]});
  EXPECT_EQ(identical.status, 0) << identical.out << identical.err;
  const TAnswer rows = Run({"rows", pair[1], "customers", "--limit", "1", "--format", "json"});
  EXPECT_THAT(rows.out, HasSubstr("\"rows\":[[1,\"maria@example.com\"")) << "the rows are still there";
}

TEST_F(LiveCompanionTest, ATaskFileComparesAsItsTwoSourcesDo) {
  TLiveDatabase reference("task_reference"), target("task_target");
  Load(reference, "stops/reference.sql");
  Load(target, "stops/target.sql");
  const std::vector<std::string> pair{Source("task_reference"), Source("task_target")};
  ASSERT_EQ(Run({"task", "new", folder_ / "t.vlt", pair[0], pair[1]}).status, 0);
  const TAnswer by_sources = Run({"compare", pair[0], pair[1], "--format", "json"});
  const TAnswer by_task = Run({"compare", folder_ / "t.vlt", "--format", "json"});
  EXPECT_EQ(by_task.status, 1) << by_task.err;
  EXPECT_EQ(by_task.out, by_sources.out);
}

TEST_F(LiveCompanionTest, AFailedStatementIsNamedWithItsPlaceAndWhatIsInForce) {
  TLiveDatabase reference("stops_reference"), target("stops_target");
  Load(reference, "stops/reference.sql");
  Load(target, "stops/target.sql");
  const TAnswer answer = Run({"sync", Source("stops_reference"), Source("stops_target"), "--yes"});
  EXPECT_EQ(answer.status, 2);
  EXPECT_EQ(answer.out, "");
  EXPECT_THAT(answer.err, HasSubstr("velmora-cli: statement 6 of 7 failed at line 10, column 1: alter table orders add "
                                    "idx_placed_at key `idx_placed_at` (placed_at)\n"));
  EXPECT_THAT(answer.err, HasSubstr("5 of 7 statements ran before it and are in force"));
  EXPECT_THAT(answer.err, HasSubstr("\nvelmora-cli:   5: alter table orders add column loyalty_points"));
  const TAnswer again = Run({"compare", Source("stops_reference"), Source("stops_target")});
  EXPECT_EQ(again.out, "~ orders\n    + New index idx_placed_at\n\n1 difference in 1 table\n")
      << "what ran before has stayed";
}

TEST_F(LiveCompanionTest, AScriptOfTheUserRunsWholeWhateverItsLineEnds) {
  TLiveDatabase database("user_script");
  for (const char* end : {"\n", "\r\n"}) {
    const std::string script = File("s.sql", std::string("-- made by hand") + end + "create table t (a int);" + end +
                                                 "insert into t values (1);" + end + "-- done" + end + "insert into t" +
                                                 end + "  values (2);drop table t" + end);
    const TAnswer answer = Run({"sync", "unused", Source("user_script"), "--script", script, "--yes"});
    EXPECT_EQ(answer.status, 2) << "the last one has lost its first letter behind the semicolon";
    EXPECT_THAT(answer.err, HasSubstr("statement 4 of 4 failed at line 6, column 15: rop table t"));
    EXPECT_THAT(answer.err, HasSubstr("3 of 4 statements ran before it and are in force"));
    EXPECT_EQ(testing::Answer(database.Connection(), "select count(*) from t"), "2");
    database.Run("drop table t");
  }
}

// What is said to be in force is what the server holds.
TEST_F(LiveCompanionTest, TellsWhatTheServerHolds) {
  const struct {
    const char* script;
    const char* told;
    const char* rows;
  } cases[] = {
      {"insert into t values (1);\nbad;\n", "1 of 2 statements ran before it and were rolled back", "0"},
      {"insert into t values (1);\nalter table nosuch add x int;\n", "1 of 2 statements ran before it and are in force",
       "1"},
      {"insert into t values (1);\ncommit;\ninsert into t values (2);\nbad;\n",
       "3 of 4 statements ran before it and are in force", "2"},
      {"insert into t values (1);\n/*!40000 alter table t add x int */;\nbad;\n",
       "2 of 3 statements ran before it and are in force", "1"},
      {"insert into t values (1);\ncreate temporary table tt (a int);\nbad;\n",
       "2 of 3 statements ran before it and were rolled back", "0"},
      {"bad;\n", "no statement ran before it", "0"},
  };
  for (const auto& c : cases) {
    TLiveDatabase database("held");
    database.Run("create table t (a int) engine=InnoDB");
    const TAnswer answer = Run({"sync", "unused", Source("held"), "--script", File("s.sql", c.script), "--yes"});
    EXPECT_EQ(answer.status, 2);
    EXPECT_THAT(answer.err, HasSubstr(c.told)) << c.script;
    EXPECT_EQ(testing::Answer(database.Connection(), "select count(*) from t"), c.rows) << c.script;
  }
}

TEST_F(LiveCompanionTest, FaultsOfAConnectionNameTheSideAndAreOneLine) {
  TLiveDatabase database("sides");
  const std::string good = Source("sides");
  const std::string closed = "mysql://root:@127.0.0.1:" + std::to_string(testing::FreePort()) + "/d";
  const struct {
    std::string reference, target, message;
  } cases[] = {
      {good, Source("nosuchdb"), "localhost.nosuchdb: Unknown database 'nosuchdb'"},
      {"mysql://nobody:wrong@localhost/sides", good, "localhost.sides: Access denied"},
      {closed, good, "127.0.0.1"},
      {good, "mysql://root:@nosuchhost.invalid/d", "nosuchhost.invalid"},
  };
  for (const auto& c : cases) {
    const TAnswer answer = Run({"compare", c.reference, c.target, "--format", "json"});
    EXPECT_EQ(answer.status, 2);
    EXPECT_THAT(answer.err, HasSubstr(c.message));
    EXPECT_THAT(answer.err, Not(HasSubstr("wrong@")));
    EXPECT_THAT(answer.out, ::testing::StartsWith("{\"identical\":false,\"actions\":[],\"log\":[],\"error\":\""));
  }
}

TEST_F(LiveCompanionTest, AsksBeforeTheRun) {
  TLiveDatabase database("asked");
  const std::string script = File("s.sql", "create table t (a int);\n");
  std::string question;
  const auto answering = [&](const char* answer) {
    return [&question, answer](const std::string& text, bool secret) {
      EXPECT_FALSE(secret);
      question = text;
      return std::string(answer);
    };
  };
  const TAnswer no = Run({"sync", "unused", Source("asked"), "--script", script}, answering(""));
  EXPECT_EQ(no.status, 2);
  EXPECT_EQ(question, "Run 1 statement on database asked of server localhost? [y/N] ");
  EXPECT_EQ(no.err, "create table t (a int);\n\nvelmora-cli: nothing was run\n");
  const auto gone = [](const std::string&, bool) -> std::string { throw EAbort(); };
  EXPECT_EQ(Run({"sync", "unused", Source("asked"), "--script", script}, gone).err,
            "create table t (a int);\n\n\nvelmora-cli: nothing was run\n");
  EXPECT_EQ(Run({"sync", "unused", Source("asked"), "--script", script}, answering("Y ")).status, 0);
  EXPECT_EQ(testing::Answer(database.Connection(), "show tables"), "t");
}

TEST_F(LiveCompanionTest, PasswordsComeFromFileOrQuestionAndAreNeverShown) {
  TLiveDatabase database("secrets");
  database.Run("create or replace user 'keeper'@'localhost' identified by 's3cret/pw'");
  database.Run("grant all on secrets.* to 'keeper'@'localhost'");
  database.Run("create table t (a int not null)");
  const std::string source = "mysql://keeper@localhost/secrets";
  EXPECT_EQ(Run({"schema", source, "--password-file", File("pw", "s3cret/pw\r\nrest")}).status, 0);
  bool hidden = false;
  const TAnswer asked = Run({"schema", source}, [&](const std::string& question, bool secret) {
    EXPECT_EQ(question, "Password for keeper@localhost: ");
    hidden = secret;
    return std::string("s3cret/pw");
  });
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(hidden);
  const TAnswer given = Run({"schema", "mysql://keeper:s3cret%2Fpw@localhost/secrets"});
  EXPECT_EQ(given.status, 0);
  EXPECT_THAT(given.err, HasSubstr("warning: a password in an argument"));
  for (const TAnswer& answer : {given, Run({"schema", "mysql://keeper:wrongpw@localhost/secrets"}),
                                Run({"schema", source, "--password-file", folder_ / "none"})}) {
    EXPECT_THAT(answer.err, Not(HasSubstr("s3cret")));
    EXPECT_THAT(answer.err, Not(HasSubstr("wrongpw")));
    EXPECT_EQ(answer.err.empty(), false);
  }
  const TAnswer pair = Run({"compare", source, source, "--reference-password-file", File("right", "s3cret/pw"),
                            "--target-password-file", File("wrong", "no")});
  EXPECT_EQ(pair.status, 2);
  EXPECT_THAT(pair.err, HasSubstr("Access denied"));
  database.Run("drop user 'keeper'@'localhost'");
}

// A statement that the server does not take is named with its size, however the server says so.
TEST_F(LiveCompanionTest, AStatementBeyondThePacketLimitIsNamedWithItsSize) {
  TLiveDatabase database("packets");
  const std::string script = File("s.sql", "set @a = 1;\nset @b = '" + std::string(20 << 20, 'x') + "';\n");
  for (const std::string& source :
       {Source("packets"), Format("mysql://root:@127.0.0.1:%d/packets", TPrivateServer::Shared().Port())}) {
    const TAnswer answer = Run({"sync", "unused", source, "--script", script, "--yes"});
    EXPECT_EQ(answer.status, 2);
    EXPECT_THAT(answer.err, HasSubstr("statement 2 of 2 failed at line 2, column 1: set @b = 'xx"));
    EXPECT_THAT(answer.err, ::testing::ContainsRegex("velmora-cli: (Server has gone away|Lost connection.*|"
                                                     "Got a packet bigger than 'max_allowed_packet' bytes)\n"));
    EXPECT_THAT(answer.err,
                HasSubstr("that statement has 20971531 bytes, which is too large for the server, and was not "
                          "run: max_allowed_packet, which is 16777216 bytes, must be raised\n"));
  }
}

TEST_F(LiveCompanionTest, ALimitOfRowsLeavesTheRestOnTheServer) {
  TLiveDatabase database("limits");
  database.Run("create view v as select seq, repeat('x', 100) as text from seq_1_to_1000000");
  const auto sent = [&] {
    return std::stoll(testing::Answer(database.Connection(), "show global status like 'Bytes_sent'"));
  };
  const long long before = sent();
  const TAnswer answer = Run({"rows", Source("limits"), "v", "--limit", "5"});
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(std::count(answer.out.begin(), answer.out.end(), '\n'), 6);
  EXPECT_LT(sent() - before, 20'000'000) << "of some 110 MB";
}

// A task file may leave passwords out. Each side's is then given at the run, and the file stays as it is.
class LiveTaskPasswordTest : public LiveCompanionTest {
 protected:
  LiveTaskPasswordTest() {
    for (const std::string side : {"reference", "target"}) {
      const std::string user = "'" + side + "_user'@'localhost'";
      database_.Run("create or replace user " + user + " identified by '" + side + "_pw'");
      database_.Run("grant all on task_passwords.* to " + user);
    }
    database_.Run("create table t (a int not null)");
    Run({"task", "new", file_, Side("reference"), Side("target")});
    stored_ = ReadFileText(file_);
  }
  ~LiveTaskPasswordTest() override {
    database_.Run("drop user 'reference_user'@'localhost', 'target_user'@'localhost'");
  }
  static std::string Side(const std::string& side) { return "mysql://" + side + "_user:@localhost/task_passwords"; }

  TLiveDatabase database_{"task_passwords"};
  const std::string file_ = folder_ / "t.vlt";
  std::string stored_;
};

TEST_F(LiveTaskPasswordTest, ComesFromFiles) {
  const std::string reference = File("r", "reference_pw\n"), target = File("t", "target_pw\n");
  for (const std::string command : {"compare", "script"}) {
    const TAnswer answer =
        Run({command, file_, "--reference-password-file", reference, "--target-password-file", target});
    EXPECT_EQ(answer.status, 0) << answer.err;
  }
  const TAnswer swapped = Run({"compare", file_, "--password-file", reference});
  EXPECT_THAT(swapped.err, HasSubstr("Access denied for user 'target_user'@'localhost' (using password: YES)"));
  EXPECT_THAT(Run({"compare", file_, "--password-file", folder_ / "none"}).err, HasSubstr("none"));
  Run({"task", "new", file_, "mysql://reference_user:old@localhost/task_passwords", Side("target")});
  EXPECT_EQ(Run({"compare", file_, "--reference-password-file", reference, "--target-password-file", target}).status, 0)
      << "before the stored one";
}

TEST_F(LiveTaskPasswordTest, IsAskedForOnceTheServerHasRefused) {
  TStringList questions;
  std::string answers = "_pw";
  const auto ask = [&](const std::string& question, bool secret) {
    EXPECT_TRUE(secret);
    questions.push_back(question);
    return (questions.size() == 1 ? "reference" : "target") + answers;
  };
  const TStringList both{"Password for reference_user@localhost: ", "Password for target_user@localhost: "};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"compare", file_}, {"script", file_}, {"sync", file_, "--yes"}}) {
    questions.clear();
    EXPECT_EQ(Run(arguments, ask).status, 0);
    EXPECT_EQ(questions, both) << "each once, however often a side is connected";
  }
  questions.clear();
  answers = "_no";
  EXPECT_THAT(Run({"compare", file_}, ask).err, HasSubstr("'reference_user'@'localhost' (using password: YES)"));
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(ReadFileText(file_), stored_);

  ASSERT_EQ(Run({"task", "new", file_, Source("task_passwords"), Source("task_passwords")}).status, 0);
  questions.clear();
  EXPECT_EQ(Run({"compare", file_}, ask).status, 0);
  EXPECT_EQ(questions, TStringList()) << "an empty password that the server takes";
}

TEST_F(LiveTaskPasswordTest, WithoutATerminalItSaysHowToGiveOne) {
  const std::string hint =
      "note: no password was given for reference_user@localhost, and there is no terminal to ask "
      "on: give it by --password-file, or --reference-password-file and --target-password-file\n";
  const TAnswer task = Run({"compare", file_});
  EXPECT_EQ(task.status, 2);
  EXPECT_THAT(task.err, HasSubstr(hint));
  EXPECT_THAT(task.err, HasSubstr("Access denied for user 'reference_user'@'localhost' (using password: NO)\n"));
  EXPECT_THAT(Run({"compare", Side("reference"), Side("target")}).err, HasSubstr(hint));
  EXPECT_THAT(Run({"schema", Side("reference")}).err, HasSubstr("to ask on: give it by --password-file\n"));
  EXPECT_THAT(Run({"schema", "mysql://reference_user:wrong@localhost/task_passwords"}).err, Not(HasSubstr("note: ")));
}

}  // namespace
}  // namespace velmora
