#pragma once

#include <string>

struct sqlite3;

// What went wrong with the store at path, in the operator's words: code is SQLite's result code (an
// extended one is taken as its primary), db the connection whose last error it was, or nullptr. A
// failure of the system is given by its meaning ("权限不足", "磁盘已满") with the path; a text of SQLite's
// that has no sentence of its own follows one.
std::string StoreErrorText(const std::string &path, sqlite3 *db, int code);

// "历史数据库“path”", the way every message names the store.
std::string StoreName(const std::string &path);
