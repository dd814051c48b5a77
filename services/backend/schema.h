#pragma once

namespace dustup::services::backend {

class Store;

// The store's layout, versioned through SQLite's user_version (a row of its own on
// PostgreSQL). Opening a store brings it up to date one step at a time, each step in its
// own transaction, so a store written by an older server keeps its players.
class Schema {
 public:
  static int CurrentVersion();
  // Throws StoreError when the file is newer than this server understands.
  static void Migrate(Store& store);
};

}  // namespace dustup::services::backend
