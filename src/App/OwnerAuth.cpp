#include "App/OwnerAuth.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <thread>
#include <unistd.h>

#include "Core/Text.h"

namespace Pam {

namespace {

struct Conversation {
    const AskPassword* ask;
};

void wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* conversation = static_cast<Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* m = messages[i];
        if (m->msg_style == PAM_PROMPT_ECHO_OFF) {
            std::optional<std::string> answer = (*conversation->ask)(m->msg ? m->msg : "");
            if (!answer) {
                for (int j = 0; j < i; ++j)
                    if (replies[j].resp) {
                        std::memset(replies[j].resp, 0, std::strlen(replies[j].resp));
                        std::free(replies[j].resp);
                    }
                std::free(replies);
                return PAM_CONV_ERR;
            }
            replies[i].resp = ::strdup(answer->c_str());
            wipe(*answer);
            if (!replies[i].resp) {
                std::free(replies);
                return PAM_BUF_ERR;
            }
        } else if (m->msg_style == PAM_PROMPT_ECHO_ON) {
            // A visible question (a user name, a one-time code) is not one this prompt can answer.
            for (int j = 0; j < i; ++j) std::free(replies[j].resp);
            std::free(replies);
            return PAM_CONV_ERR;
        }
        // Information and error lines of the modules carry nothing the user must act on here.
    }
    *responses = replies;
    return PAM_SUCCESS;
}

}  // namespace

Result authenticate(const std::string& user, const AskPassword& ask) {
    if (user.empty()) return Result::unavailable;
    Conversation conversation{&ask};
    const pam_conv conv{converse, &conversation};
    pam_handle_t* handle = nullptr;
    if (::pam_start(service, user.c_str(), &conv, &handle) != PAM_SUCCESS || !handle) return Result::unavailable;
    const int status = ::pam_authenticate(handle, 0);
    ::pam_end(handle, status);
    return status == PAM_SUCCESS ? Result::passed : Result::failed;
}

std::string currentUser() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size_t(size > 0 ? size : 16384), '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name ? found->pw_name : "";
}

}  // namespace Pam

namespace PasswordPrompt {

namespace {

// Assistive tools learn that a password is typed, never what. Qt's own object for a masked line
// edit publishes a text interface, and the accessibility bus forwards the characters of every text
// event of an object that publishes one; this one publishes none and gives no value.
class MaskedLineEdit final : public QAccessibleWidget {
public:
    explicit MaskedLineEdit(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.readOnly = static_cast<QLineEdit*>(widget())->isReadOnly();
        state.editable = !state.readOnly;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? QString() : QAccessibleWidget::text(kind);
    }
};

// Asked before Qt's own, which answers for the class QLineEdit too.
QAccessibleInterface* maskedLineEdits(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || edit->echoMode() == QLineEdit::Normal) return nullptr;
    return new MaskedLineEdit(edit);
}

}  // namespace

QString message(const QString& reason) {
    return QString::fromStdString(
        tr("Quillmar sta tentando di %@. Inserisci la password di accesso per consentirlo.", reason.toStdString()));
}

std::optional<std::string> ask(const QString& reason) {
    static const bool masking = [] {
        QAccessible::installFactory(maskedLineEdits);
        return true;
    }();
    (void)masking;
    QInputDialog dialog;
    // Masked first, before anything can ask for the field's accessible object.
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setWindowTitle(QStringLiteral("Quillmar"));
    dialog.setLabelText(message(reason));
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QString typed = dialog.textValue();
    std::string answer = typed.toStdString();
    typed.fill(QChar(0));
    dialog.setTextValue(QString());
    return answer;
}

}  // namespace PasswordPrompt

namespace {

class PamOwnerAuth final : public OwnerAuth {
public:
    bool canAuthenticate() override {
        const std::string user = Pam::currentUser();
        if (user.empty()) return false;
        // Opening the stack asks nothing yet; it fails only where PAM cannot be used here at all.
        static const pam_conv silent{[](int, const pam_message**, pam_response**, void*) { return PAM_CONV_ERR; },
                                     nullptr};
        pam_handle_t* handle = nullptr;
        const int status = ::pam_start(Pam::service, user.c_str(), &silent, &handle);
        if (handle) ::pam_end(handle, status);
        return status == PAM_SUCCESS;
    }

    void authenticate(const QString& reason, std::function<void(bool)> done) override {
        QObject* main = QCoreApplication::instance();
        // The check blocks (PAM waits out a delay after a wrong password), so it runs on a thread of
        // its own; the prompt and the answer run on the main thread.
        std::thread([main, reason, done = std::move(done)]() mutable {
            const Pam::AskPassword ask = [main, reason](const std::string&) {
                std::optional<std::string> answer;
                if (!main) return answer;
                QMetaObject::invokeMethod(
                    main, [&answer, reason] { answer = PasswordPrompt::ask(reason); }, Qt::BlockingQueuedConnection);
                return answer;
            };
            const Pam::Result result = Pam::authenticate(Pam::currentUser(), ask);
            // The stack opened a moment ago in canAuthenticate(); one that fails now does not let anyone in.
            const bool passed = result == Pam::Result::passed;
            if (main)
                QMetaObject::invokeMethod(main, [done = std::move(done), passed] { done(passed); },
                                          Qt::QueuedConnection);
        }).detach();
    }
};

}  // namespace

std::unique_ptr<OwnerAuth> OwnerAuth::real() { return std::make_unique<PamOwnerAuth>(); }
