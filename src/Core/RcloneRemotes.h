#pragma once
// The two remotes of the rclone driver: the private server ("quillmar-server", over SFTP, WebDAV,
// S3 or SMB) and Google Drive ("quillmar", through rclone's browser sign-in), with the quota,
// versioning and folder queries on them. Every operation that runs rclone blocks until it has
// ended and runs it in the configuration environment of Rclone.h (but "obscure"). Those that reach
// a server take their caller's cancel handle first; those that only touch the configuration file
// (or, for "obscure", a text) end at once and run on a handle of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Config.h"
#include "Core/Shell.h"

namespace Rclone {

// One section of the configuration as it is written: keys and values in order.
using Entries = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------------------------
// Private server

// Replaces the server remote by one built from the settings and `secret`, and tests it. Nothing on
// success, else the message to show. After any failure the server remote and "known_hosts" are gone
// (a value refused before anything ran leaves the configuration as it was).
std::optional<std::string> connectServer(ProcessHandle& handle, const AppConfig& config, const std::string& secret);
// Deletes the server remote and the pinned host keys.
void disconnectServer();
// Pins the SSH host keys of host:port (port may be empty) in the storage folder's "known_hosts".
bool trustHost(ProcessHandle& handle, const std::string& host, const std::string& port);
// rclone's obscured form of a secret (fed on standard input), or nothing.
std::optional<std::string> obscure(const std::string& secret);
// Adds the pinned host keys to an SFTP server remote made without them.
void pinServerIfNeeded(ProcessHandle& handle);
// Writes `entries` as the section `name` into the encrypted configuration, in one atomic
// replacement; a section of that name already there is dropped first. False when a value holds a
// line break or a backtick or starts with three double quotes (rclone cannot keep those), there is
// no configuration key, the configuration is not encrypted or the write fails.
bool store(const std::string& name, const Entries& entries);
// Whether rclone's error text says that the server refused the login (a status 401 or 403, SSH's
// failed authentication, SMB's invalid logon, S3's unknown key or signature).
bool refusesLogin(std::string_view text);
// The message for a failed server test, from rclone's error text.
std::string serverError(std::string_view text);

// The storage folder's "known_hosts".
std::string knownHostsPath();

// The server section for `config`. `pass` is the obscured secret (SFTP, SMB, WebDAV: nothing when
// no secret was typed); `secretKey` the S3 secret as typed. The caller has pinned the host keys.
Entries serverSection(const AppConfig& config, const std::optional<std::string>& pass, const std::string& secretKey);
// The ssh-keyscan arguments for host and port.
std::vector<std::string> keyscanArguments(const std::string& host, const std::string& port);
// The key lines of ssh-keyscan's output (comments and empty lines dropped), each with its line feed;
// empty when no key came back.
std::string knownHostsText(std::string_view keyscanOutput);
// `plain` with every section called `name` removed and the new one appended.
std::string replaceSection(std::string_view plain, const std::string& name, const Entries& entries);

// Typed values that reach the configuration must not hold line breaks or other control characters
// (they could start a line, a section, of their own). Nothing when `value` is clean, else the
// message naming the field by `label`.
std::optional<std::string> checkTyped(std::string_view value, std::string_view label);
// The check above over the server fields of `config`, in the order of the form.
std::optional<std::string> checkServerFields(const AppConfig& config);
// A line break as the configuration file understands it (LF, VT, FF, CR, U+0085, U+2028, U+2029).
bool hasLineBreak(std::string_view value);

// ---------------------------------------------------------------------------------------------
// Google Drive

inline constexpr int signInPort = 53682;

// Runs the Google sign-in and creates the remote "quillmar". Nothing on success, else the message.
// `handle` interrupts the sign-in. A sign-in still running from an earlier call is ended first,
// through its own handle. `extraEnvironment` is added to the sign-in run only (the tests point
// rclone's OAuth endpoints at a stand-in server with it).
std::optional<std::string> connect(ProcessHandle& handle, const std::string& clientID, const std::string& clientSecret,
                                   const Environment& extraEnvironment = {});
// Deletes the remote "quillmar".
void disconnect();

struct Quota {
    int64_t used = 0;
    int64_t total = 0;
    bool operator==(const Quota&) const = default;
};
// Bytes used and total of the remote `remote` ("about"), or nothing.
std::optional<Quota> quota(ProcessHandle& handle, const std::string& remote);
// rclone's versioning state of `bucket` on the server remote, or nothing.
std::optional<std::string> versioning(ProcessHandle& handle, const std::string& bucket);
// Names of the folders in `path` of `remote`, in rclone's order; empty on failure.
std::vector<std::string> folders(ProcessHandle& handle, const std::string& path, const std::string& remote);

// The answer of "about --json": nothing unless it is an object with "total".
std::optional<Quota> parseQuota(std::string_view json);
// The lines of "lsf --dirs-only", slashes trimmed from both ends.
std::vector<std::string> parseFolders(std::string_view output);
// The message for a sign-in that did not end with a token.
std::string signInError(bool cancelled, std::string_view errorOutput);

}  // namespace Rclone
