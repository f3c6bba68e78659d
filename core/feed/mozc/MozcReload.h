#pragma once

#include <chrono>
#include <string>

enum class MozcReloadResult { Reloaded, NoServer };

// Asks the Mozc server of this user's profile folder to read its files
// again: its RELOAD command over the session socket that ".session.ipc"
// names. No server running is no failure: it reads the files when it
// starts. Throws NikoribaError when a server answers but fails or does not
// answer in time.
MozcReloadResult ReloadMozcServer(const std::string& profileFolder,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(3));
