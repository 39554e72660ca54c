#pragma once
// The owner check before the repository key is shown, copied or replaced: the user's own login
// password, verified through PAM and asked for in the application's own prompt with the reason.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class OwnerAuth {
public:
    virtual ~OwnerAuth() = default;
    // False only where PAM cannot be used at all; the guarded action then runs without a check.
    virtual bool canAuthenticate() = 0;
    // Checks the owner with `reason` (a lower-case infinitive phrase) and calls `done` on the main
    // thread with whether the check passed. A cancelled prompt is a failed check.
    virtual void authenticate(const QString& reason, std::function<void(bool passed)> done) = 0;

    // PAM with the prompt below, for the user this process runs as.
    static std::unique_ptr<OwnerAuth> real();
};

namespace Pam {
// The PAM service: "/etc/pam.d/quillmar" where installed, else the system's "other" stack.
inline constexpr const char* service = "quillmar";

// Asks for the password; nothing when the user cancels. Called on the checking thread, once for each
// password prompt PAM makes (an account without a password makes none).
using AskPassword = std::function<std::optional<std::string>(const std::string& pamPrompt)>;

enum class Result { passed, failed, unavailable };
// Runs the PAM authentication of `user` on the calling thread (it blocks, and a failure waits out
// PAM's delay). The answers handed to PAM are wiped once PAM has them.
Result authenticate(const std::string& user, const AskPassword& ask);
// The login name of the user this process runs as; empty when the system does not say.
std::string currentUser();
}  // namespace Pam

// The application's password prompt: shows the reason, asks for the login password; runs modally
// on the main thread. `ask` blocks the calling (checking) thread until the user answers.
namespace PasswordPrompt {
QString message(const QString& reason);
// The prompt text PAM hands over (usually "Password: ") is not shown: the reason says what is asked.
std::optional<std::string> ask(const QString& reason);
}  // namespace PasswordPrompt
