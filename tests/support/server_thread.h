#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace vorrabine::test {

// Binds server to a port of host that the system chooses and serves it from thread until
// StopServing; returns the port. Throws when nothing can be bound.
int ServeInThread(httplib::Server& server, const std::string& host, std::thread& thread);
// The two halves of that: binding (to port, or to a free one when it is 0; returns the
// port, throws when it cannot) and serving a bound server from thread.
int BindServer(httplib::Server& server, const std::string& host, int port = 0);
void ListenInThread(httplib::Server& server, std::thread& thread);
void StopServing(httplib::Server& server, std::thread& thread);

} // namespace vorrabine::test
