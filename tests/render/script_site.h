#pragma once

#include <httplib.h>

#include <string>

namespace vorrabine::test {

// The script-built site of tests/fixtures/script_site on a test server: its files, the
// JSON of an item catalogue of itemCount items, and the catalogue app's page for every
// path under /app/ that is no file (the history-routing app's server side).
void ServeScriptSite(httplib::Server& server, int itemCount);

} // namespace vorrabine::test
