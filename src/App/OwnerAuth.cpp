#include "App/OwnerAuth.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <future>
#include <pwd.h>
#include <security/pam_appl.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

QString refused() { return QString::fromStdString(tr("Password errata. Riprova.")); }

void maskFromAssistiveTools() {
    static const bool installed = [] {
        QAccessible::installFactory(maskedLineEdits);
        return true;
    }();
    (void)installed;
}

}  // namespace PasswordPrompt

PasswordDialog::PasswordDialog(const QString& reason, QWidget* parent) : QDialog(parent) {
    PasswordPrompt::maskFromAssistiveTools();
    setObjectName(PasswordPrompt::objectName);
    setWindowTitle(QStringLiteral("Quillmar"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(PasswordPrompt::message(reason), this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    refusal_ = new QLabel(PasswordPrompt::refused(), this);
    refusal_->setObjectName("refusal");
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setAccessibleName(refusal_->text());
    refusal_->hide();
    layout->addWidget(refusal_);
    field_ = new QLineEdit(this);
    field_->setObjectName("password");
    field_->setEchoMode(QLineEdit::Password);
    field_->setAccessibleName(message->text());
    layout->addWidget(field_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(::tr("Annulla")));
    layout->addWidget(buttons);
    // Wide enough for the reason to wrap into a few whole lines.
    setMinimumWidth(420);
    // OK hands the password over and keeps the prompt open for PAM's verdict; only cancelling closes it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!answer_ || !ok_->isEnabled()) return;
        QString typed = field_->text();
        std::string answer = typed.toStdString();
        typed.fill(QChar(0));
        field_->clear();
        field_->setEnabled(false);
        ok_->setEnabled(false);
        give(std::move(answer));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] { give(std::nullopt); });
    field_->setEnabled(false);
    ok_->setEnabled(false);
}

PasswordDialog::~PasswordDialog() { give(std::nullopt); }

void PasswordDialog::ask(bool afterRefusal, std::function<void(std::optional<std::string>)> answer) {
    give(std::nullopt);  // a question still open is not answered twice
    answer_ = std::move(answer);
    refusal_->setVisible(afterRefusal);
    field_->setEnabled(true);
    ok_->setEnabled(true);
    show();
    raise();
    activateWindow();
    field_->setFocus();
}

void PasswordDialog::give(std::optional<std::string> typed) {
    if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(typed));
}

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
        if (!main) return;
        // The prompt is made at PAM's first question (an account without a password sees none) and
        // touched on the main thread only.
        auto prompt = std::make_shared<QPointer<PasswordDialog>>();
        // The check blocks (PAM waits out a delay after a wrong password), so it runs on a thread of
        // its own, which waits for each answer while the main thread goes on.
        std::thread([main, reason, prompt, done = std::move(done)]() mutable {
            bool refused = false, asked = false, cancelled = false;
            const Pam::AskPassword ask = [&](const std::string&) -> std::optional<std::string> {
                asked = true;
                auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
                std::future<std::optional<std::string>> typed = answer->get_future();
                QMetaObject::invokeMethod(
                    main,
                    [prompt, reason, refused, answer] {
                        if (!*prompt) *prompt = new PasswordDialog(reason);
                        (*prompt)->ask(refused,
                                       [answer](std::optional<std::string> a) { answer->set_value(std::move(a)); });
                    },
                    Qt::QueuedConnection);
                std::optional<std::string> got = typed.get();
                if (!got) cancelled = true;
                return got;
            };
            Pam::Result result;
            do {
                asked = false;
                result = Pam::authenticate(Pam::currentUser(), ask);
                refused = true;
                // A refusal that asked nothing (a locked account) would only be refused again.
            } while (result == Pam::Result::failed && asked && !cancelled);
            // The stack opened a moment ago in canAuthenticate(); one that fails now does not let anyone in.
            const bool passed = result == Pam::Result::passed;
            QMetaObject::invokeMethod(
                main,
                [prompt, done = std::move(done), passed] {
                    if (*prompt) {
                        (*prompt)->hide();
                        (*prompt)->deleteLater();
                    }
                    done(passed);
                },
                Qt::QueuedConnection);
        }).detach();
    }
};

}  // namespace

std::unique_ptr<OwnerAuth> OwnerAuth::real() { return std::make_unique<PamOwnerAuth>(); }
