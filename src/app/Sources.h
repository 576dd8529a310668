// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What may stand for a database on a command line, and the engines made of it.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/DBConn.h"
#include "mysqlclient/MyConnection.h"
#include "persist/EngineTable.h"
#include "persist/MyOptionKeys.h"

namespace velmora {

// Help for users, one form per line.
inline constexpr char kSourceForms[] =
    "SOURCE is one of\n"
    "  FILE.sql                                     creation texts as a dump or \"show create table\" gives them\n"
    "  FILE.sql#DATABASE                            one database of a dump that holds several\n"
    "  -                                            standard input, read as a FILE.sql; behind --, -#DATABASE, too\n"
    "  mysql://USER[:PASSWORD]@HOST[:PORT]/DATABASE a server; %XX stands for the byte with that hexadecimal number\n"
    "  MySQL:server=HOST;database=NAME;username=..;password=..;port=..   the same by key; tls=.. tls_ca=.. socket=..\n"
    "                                               client=.. and so on stand for the options of these names\n"
    "  ENGINE:key=value;key=value...                any engine by the keys of task files; %3B stands for \";\"\n"
    "  Paradox:folder=..  DBF:folder=..  FoxPro:folder=..  Access:filename=..  Excel:filename=..;HDR=Y;IMEX=Y\n"
    "  Lotus 1-2-3:filename=..  Text:folder=..;HDR=Y;separator=,  ODBC:dsn=..  SQL Server:server=..;database=..\n"
    "  Oracle:server=..;username=..  Interbase/Firebird:server=..;database=..;username=..";

// How sources are opened. All calls may be empty.
struct TSourceSettings {
  std::function<std::string(const std::string& account)> AskPassword;  // asked where a source has none
  // Asked when a server has refused the account without a password; an empty answer leaves it at that.
  std::function<std::string(const std::string& account)> PasswordRefused;
  std::optional<std::string> TaskPassword;  // instead of the one that a task file holds
  std::function<void(const std::string& warning)> Warn;
  TMyOptions Client;  // of connections to MySQL servers
  TGivenKeys Given;   // of kMyOptionKeys: what counts in Client though the source or the task file says otherwise
  // What counts where a source of a MySQL server leaves it out, by its keys, as an option file gives it.
  std::map<std::string, std::string> Defaults = {};
  bool AllowIncomplete = false;  // dumps that end before their closing line
  bool OfFile = false;           // a file names the source: its passwords are in no list of processes
};

// The engine for `source`, not connected. Raises a message that says what a source is, and never shows a password.
std::unique_ptr<TDBConn> MakeSource(const std::string& source, const TSourceSettings& settings = {});
// The same for the side that a script will change: raises for an engine that cannot be a target.
std::unique_ptr<TDBConn> MakeTarget(const std::string& source, const TSourceSettings& settings = {});

// What engines of a task or a source are made with.
TEngineClients ClientsOf(const TSourceSettings& settings);
// Sources that are reached by TCP forget a socket that is set for them. Raises where one was set and none is left that
// it is for. In task files the standard port says nothing.
void SettleSocket(std::initializer_list<TDBConn*> sources, bool of_task = false);
// The same for one source: gives whether there was one to forget.
bool ForgetSocketOfOthers(TDBConn& source, bool of_task = false);
// Raises for an engine that cannot be a target.
void CheckTarget(TDBConn& target);

}  // namespace velmora
