/*
 * Shows a user name and password form and checks the pair against the administrator login in
 * FicheiroIni through VerificarLoginAdministrador. OK accepts the dialog and sets LoginCorrecto
 * only when the check passes; otherwise the dialog stays open for another try. Cancel clears
 * LoginCorrecto and rejects.
 */
#include "shell/frmLogin.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "foundation/Administrador.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/InteracaoJanela.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

frmLogin::frmLogin(Interacao* interacao, QWidget* pai) : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Tabrivo Mysql"));

  auto* picture1 = new QLabel(this);
  picture1->setObjectName(QStringLiteral("Picture1"));
  picture1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));

  txtUserName_ = new QLineEdit(this);
  txtUserName_->setObjectName(QStringLiteral("txtUserName"));
  txtPassword_ = new QLineEdit(this);
  txtPassword_->setObjectName(QStringLiteral("txtPassword"));
  txtPassword_->setEchoMode(QLineEdit::Password);

  auto* lblUtilizador = new QLabel(QStringLiteral("&User Name:"), this);
  lblUtilizador->setObjectName(QStringLiteral("lblLabels"));
  lblUtilizador->setBuddy(txtUserName_);
  auto* lblPassword = new QLabel(QStringLiteral("&Password:"), this);
  lblPassword->setObjectName(QStringLiteral("lblLabels"));
  lblPassword->setBuddy(txtPassword_);

  auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // OK is the default button, so Enter in either field submits.
  cmdOK->setDefault(true);
  auto* cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto* grelha = new QGridLayout(this);
  // The icon spans both field rows.
  grelha->addWidget(picture1, 0, 0, 2, 1, Qt::AlignTop);
  grelha->addWidget(lblUtilizador, 0, 1);
  grelha->addWidget(txtUserName_, 0, 2);
  grelha->addWidget(lblPassword, 1, 1);
  grelha->addWidget(txtPassword_, 1, 2);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(cmdOK);
  botoes->addWidget(cmdCancel);
  grelha->addLayout(botoes, 2, 0, 1, 3);

  connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
  ui::AjustarFormulario(this);
}

frmLogin::~frmLogin() = default;

void frmLogin::cmdOK_Click() {
  bool correcto = false;
  try {
    correcto = VerificarLoginAdministrador(FicheiroIni, txtUserName_->text(), txtPassword_->text());
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
    return;
  }
  if (correcto) {
    LoginCorrecto = true;
    accept();
    return;
  }
  // A wrong pair only gets a message. The password is then selected, so typing replaces it.
  interacao_->Mensagem(QStringLiteral("Password inválida!"), QStringLiteral("Login"));
  txtPassword_->setFocus();
  txtPassword_->selectAll();
}

void frmLogin::cmdCancel_Click() {
  // Cancel always leaves LoginCorrecto false, even after an earlier success.
  LoginCorrecto = false;
  reject();
}

}  // namespace tabrivo
