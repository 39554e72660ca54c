#pragma once
// The owner check before the repository key is shown, copied or replaced: the user's own login
// password, verified through PAM and asked for in the application's own prompt with the reason.
#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class OwnerAuth {
  public:
    virtual ~OwnerAuth() = default;
    // False only where PAM cannot be used at all; the guarded action then runs without a check.
    virtual bool canAuthenticate() = 0;
    // Checks the owner with `reason` (a lower-case infinitive phrase) and calls `done` on the main
    // thread with whether the check passed. A cancelled prompt is a failed check; a wrong password
    // is said in the prompt and asked again.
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

// The application's password prompt: shows the reason and asks for the login password, on the main
// thread. It stays open from PAM's first question until the check passes or the user gives up: a
// refused password is said in it and asked again.
namespace PasswordPrompt {
QString message(const QString& reason);
// Said in the prompt when it asks again after a refused password.
QString refused();
// The login password's field reads to assistive tools as a password field and never gives its text.
void maskFromAssistiveTools();
inline constexpr const char* objectName = "ownerPasswordPrompt";
}  // namespace PasswordPrompt

class PasswordDialog : public QDialog {
  public:
    explicit PasswordDialog(const QString& reason, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // Shows the prompt ready for a password, saying first that the last one was refused when
    // `afterRefusal`. `answer` gets the typed password once, or nothing when the user cancels or the
    // prompt goes. Until the next question the field waits, and only "Annulla" can be pressed.
    void ask(bool afterRefusal, std::function<void(std::optional<std::string>)> answer);

  private:
    void give(std::optional<std::string> typed);

    QLabel* refusal_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::function<void(std::optional<std::string>)> answer_;
};
