// SPDX-License-Identifier: GPL-3.0-or-later

// Many targets of the shared server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "support/LiveCompanion.h"
#include "util/Files.h"

namespace velmora {
namespace {

using testing::Answer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunLive;
using testing::TAnswer;
using testing::TLiveDatabase;

class LiveFleetTest : public testing::TLiveCompanion {
 protected:
  static constexpr int kTargets = 6;

  LiveFleetTest() {
    for (int i = 0; i < kTargets; ++i) {
      databases_.push_back(std::make_unique<TLiveDatabase>("many_" + std::to_string(i)));
      Run(i, "create table t (a int primary key, n int) engine=InnoDB");
    }
    File("wanted.sql", "create table t (a int primary key, n int, u int, unique key (u)) engine=InnoDB;");
    List("mysql://root:@localhost/many_*");
  }
  void List(const std::string& lines) { WriteFileText(folder_ / "list", lines, false, 0600); }
  void Run(int target, const std::string& statement) { databases_[static_cast<std::size_t>(target)]->Run(statement); }
  TAnswer Fleet(const std::string& command, std::vector<std::string> more = {}, testing::TAsk ask = {}) {
    more.insert(more.begin(), {command, folder_ / "wanted.sql", "--targets", folder_ / "list"});
    return RunLive(more, std::move(ask));
  }
  // The targets that have the new column.
  std::string Done() {
    return Answer(databases_[0]->Connection(),
                  "select group_concat(right(table_schema, 1) order by 1 separator '') from information_schema.columns "
                  "where table_schema like 'many\\_%' and column_name = 'u'");
  }

  std::vector<std::unique_ptr<TLiveDatabase>> databases_;
};

// Rows that are equal cannot get a unique key: the row check of the first target stops all.
TEST_F(LiveFleetTest, TheFirstFailureStopsTheOthers) {
  File("wanted.sql", "create table t (a int primary key, n int, u int, unique key (n)) engine=InnoDB;");
  Run(0, "insert into t values (1, 1), (2, 1)");
  for (const char* canary : {"1", "3"}) {
    const TAnswer answer = Fleet("sync", {"--yes", "--canary", canary});
    EXPECT_EQ(answer.status, 2);
    EXPECT_THAT(answer.err, HasSubstr("localhost.many_0: rows in the way: "));
    EXPECT_THAT(answer.out, HasSubstr("1 failed; 5 not begun"));
    EXPECT_EQ(Done(), "");
  }
  const TAnswer answer = Fleet("sync", {"--yes", "--canary", "2", "--keep-going"});
  EXPECT_EQ(answer.status, 2);
  EXPECT_THAT(answer.out, HasSubstr("5 synced; 1 failed"));
  EXPECT_EQ(Done(), "12345");
  Run(0, "delete from t");
  EXPECT_EQ(Fleet("sync", {"--yes"}).status, 0);
  EXPECT_EQ(Done(), "012345");
}

// The question takes as long as the user does.
TEST_F(LiveFleetTest, AWayBackThatIsThereStays) {
  const std::string ways = folder_ / "ways";
  EXPECT_EQ(Fleet("sync", {"--yes", "--undo", ways}).status, 0);
  Run(3, "alter table t drop column u");
  EXPECT_EQ(Fleet("sync", {"--yes", "--undo", ways}).status, 0);
  EXPECT_EQ(Done(), "012345");
  TStringList files;
  FindFiles(files, ways + "/*many_3*", false, true);
  EXPECT_THAT(files, ElementsAre(HasSubstr("many_3.2.sql"), HasSubstr("many_3.sql")));
}

TEST_F(LiveFleetTest, ATargetThatMovedIsLeftAlone) {
  const TAnswer answer = Fleet("sync", {"--keep-going"}, [&](const std::string& question, bool) {
    EXPECT_THAT(question, HasSubstr(" on 6 targets in 1 group?"));
    Run(2, "alter table t drop column n");
    Run(3, "alter table t add u int, add unique key (u)");
    return "yes";
  });
  EXPECT_EQ(answer.status, 2);
  EXPECT_THAT(answer.err, HasSubstr("localhost.many_2: It has changed since it was shown"));
  EXPECT_THAT(answer.out, HasSubstr("1 identical; "));
  EXPECT_THAT(answer.out, HasSubstr("4 synced; 1 failed"));
  EXPECT_EQ(Done(), "01345");
}

// What a target's creation texts do not tell is looked at all the same.
TEST_F(LiveFleetTest, WhatDiffersBesideTablesIsSeen) {
  File("wanted.sql", "create table t (a int primary key, n int) engine=InnoDB;");
  EXPECT_THAT(Fleet("compare").out, HasSubstr("6 identical"));
  const char* const differences[] = {
      "create trigger r before insert on t for each row set new.n = 1",
      "create view v as select a from t",
      "create procedure p() select 1",
      "create event e on schedule every 1 day disable do select 1",
      "create table s (a int)",
      "alter table t comment 'other'",
      "alter table t comment ' AUTO_INCREMENT=5'",
  };
  for (const char* different : differences) {
    Run(4, different);
    EXPECT_THAT(Fleet("compare").out, HasSubstr("5 identical")) << different;
    Run(4, "drop table if exists t, s");
    Run(4, "drop view if exists v");
    Run(4, "drop procedure if exists p");
    Run(4, "drop event if exists e");
    Run(4, "create table t (a int primary key, n int) engine=InnoDB");
  }
  for (int i = 0; i < kTargets; ++i) Run(i, "alter table t modify a int auto_increment");
  Run(4, "alter table t auto_increment = 7");
  File("wanted.sql", "create table t (a int primary key auto_increment, n int) engine=InnoDB;");
  EXPECT_THAT(Fleet("compare").out, HasSubstr("6 identical"));
  EXPECT_THAT(Fleet("compare", {"--strict", "auto-increment"}).out, HasSubstr("5 identical"));
}

// Equal texts, made under other settings.
TEST_F(LiveFleetTest, ContextsCount) {
  const std::string trigger = "create trigger r before insert on t for each row set new.n = '1'";
  File("wanted.sql", "create table t (a int primary key, n int) engine=InnoDB;");
  for (int i = 0; i < kTargets; ++i) Run(i, trigger);
  List("mysql://root:@localhost/many_*");
  const auto compare = [&] {
    return RunLive({"compare", testing::LiveSource("many_0"), "--targets", folder_ / "list"}).out;
  };
  EXPECT_THAT(compare(), HasSubstr("5 identical"));
  Run(5, "drop trigger r");
  Run(5, "set @mode = @@sql_mode, sql_mode = concat(@@sql_mode, ',ANSI_QUOTES')");
  Run(5, trigger);
  Run(5, "set sql_mode = @mode");
  EXPECT_THAT(compare(), HasSubstr("4 identical"));
}

// Servers lock accounts after some wrong passwords.
TEST_F(LiveFleetTest, ARefusedLoginIsNotTriedAgain) {
  List("mysql://nobody:wrong@localhost/many_0\nmysql://nobody:wrong@localhost/many_1\nmysql://root:@localhost/many_2");
  const auto refused = [this] {
    std::vector<TVariant> row;
    MySqlQueryRow("show global status like 'Aborted_connects'", databases_[0]->Connection(), row);
    return StrToInt(VarToText(row.at(1)));
  };
  const auto before = refused();
  const TAnswer answer = Fleet("compare", {"--jobs", "1"});
  EXPECT_EQ(refused() - before, 1);
  EXPECT_THAT(answer.err, HasSubstr("localhost.many_1: Access denied for user 'nobody'"));
  EXPECT_THAT(answer.out, HasSubstr("1 different: 2 changes (many_2); 2 failed"));
}

// A server that takes the connection and says nothing costs one time-out, and the others none.
TEST_F(LiveFleetTest, ADeadServerCostsItsTimeOnce) {
  std::string lines = "mysql://root:@localhost/many_*\n";
  const int dead = testing::FreePort();
  for (int i = 0; i < 50; ++i)
    lines += "mysql://root:@127.0.0.1:" + std::to_string(dead) + "/x" + std::to_string(i) + "\n";
  List(lines);
  const auto begin = std::chrono::steady_clock::now();
  const TAnswer answer = Fleet("compare", {"--format", "json"});
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  EXPECT_EQ(answer.status, 2);
  EXPECT_THAT(answer.out, HasSubstr("\"different\":6,\"synced\":0,\"not_reached\":50"));
}

}  // namespace
}  // namespace velmora
