// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Secrets.h"

#include <gtest/gtest.h>

#include "util/Lists.h"

namespace velmora {
namespace {

TEST(SecretsTest, AreLeftOutOfAnyText) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"nothing here: a@b, c://d, password", "nothing here: a@b, c://d, password"},
      {"mysql://u:secret@h/d", "mysql://u:***@h/d"},
      {"mysq://u:se@cr:et@h:3/d and more", "mysq://u:***@h:3/d and more"},
      {"\"mysql://u:secret@h/d\" is no source", "\"mysql://u:***@h/d\" is no source"},
      {"mysql://u@h:3306/d", "mysql://u@h:3306/d"},
      {"as mysql://USER[:PASSWORD]@HOST[:PORT]/DATABASE", "as mysql://USER[:PASSWORD]@HOST[:PORT]/DATABASE"},
      {"MySQL:server=h;PassWord =se cret;port=1", "MySQL:server=h;PassWord =***;port=1"},
      {"password=a;pwd=b", "password=***;pwd=***"},
      {"password=", "password="},
      {"a://x:1@y b://x:2@y", "a://x:***@y b://x:***@y"},
      {"x://u:password=1@h", "x://u:***"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSecrets().Without(c.text), c.shown) << c.text;
}

// As the list of processes shows them, and messages that echo them.
TEST(SecretsTest, AreHiddenInArgumentsHoweverTheyAreWritten) {
  const struct {
    std::vector<std::string> arguments;
    const char* shown;
  } cases[] = {
      {{"mysql://dba:ab\"x y@h/db"}, "mysql://dba:***@h/db"},
      {{"mysql://dba:a;b=c@h:1/db"}, "mysql://dba:***@h:1/db"},
      {{"mysql://root:secret/db"}, "mysql://root:***/db"},
      {{"mysql://u@h/d?password=secret"}, "mysql://u@h/d?password=***"},
      {{"mysql:/u:secret@h/d"}, "mysql:***@h/d"},
      {{"u:secret@h"}, "u:***@h"},
      {{"mysql:u:secret"}, "mysql:u:***"},
      {{"scott/secret@orcl"}, "scott/***@orcl"},
      {{"MySQL:server=h; PASSWORD = sec;ret=t;port=1"}, "MySQL:server=h; PASSWORD =***;***;port=1"},
      {{"MySQl;passwd=secret"}, "MySQl;passwd=***"},
      {{"Access:filename=a@b.mdb;sysdb_filename=secret"}, "Access:filename=a@b.mdb;sysdb_filename=***"},
      {{"ODBC:dsn=DRIVER=x%3Buid=u%3bPwd%20=secret"}, "ODBC:dsn=DRIVER=x%3Buid=u%3bPwd%20=***"},
      {{"--script=mysql://u:secret@h/d"}, "--script=mysql://u:***@h/d"},
      {{"-omysql://u:secret@h/d"}, "-omysql://u:***@h/d"},
      {{"--password=secret"}, "--password=***"},
      {{"-psecret"}, "-p***"},
      {{"--password", "secret"}, "--password ***"},
      {{"MySQL:username=u;password ", "=secret"}, "MySQL:username=u;password  =***"},
      {{"my.password", "shop.sql"}, "my.password shop.sql"},
      {{"dumps", "=shop"}, "dumps =shop"},
      {{"dumps/shop@2024.sql"}, "dumps/shop@2024.sql"},
      {{"/srv/a:b/shop@2024"}, "/srv/a:b/shop@2024"},
      {{"at-12:30:59.sql"}, "at-12:30:59.sql"},
      {{"--password-file=/run/a=b"}, "--password-file=/run/a=b"},
      {{"MySQL:username=a@b;server=h"}, "MySQL:username=a@b;server=h"},
  };
  for (const auto& c : cases) {
    const TSecrets secrets(c.arguments);
    EXPECT_EQ(secrets.Without(JoinList(c.arguments, " ")), c.shown);
    EXPECT_EQ(secrets.Without("mysecretary: u"), "mysecretary: u") << c.shown;
  }
}

}  // namespace
}  // namespace velmora
