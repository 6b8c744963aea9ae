#include "shell/frmLoginBD.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/InteracaoJanela.h"

namespace tabrivo {

frmLoginBD::frmLoginBD(Interacao* interacao, QWidget* pai) : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmLoginBD"));
  setWindowTitle(QStringLiteral("Login"));

  auto* grelha = new QGridLayout(this);
  auto linha = [&](int n, const char* legenda, const char* nomeCaixa) {
    auto* etiqueta = new QLabel(QString::fromUtf8(legenda), this);
    etiqueta->setObjectName(QStringLiteral("Label%1").arg(n));
    auto* caixa = new QLineEdit(this);
    caixa->setObjectName(QString::fromLatin1(nomeCaixa));
    etiqueta->setBuddy(caixa);
    grelha->addWidget(etiqueta, n - 1, 1);
    grelha->addWidget(caixa, n - 1, 2);
    return caixa;
  };
  txtServidor_ = linha(1, "Servidor", "txtServidor");
  txtUtilizador_ = linha(2, "Utilizador", "txtUtilizador");
  txtPassword_ = linha(3, "Password", "txtPassword");
  txtPassword_->setEchoMode(QLineEdit::Password);
  txtPorta_ = linha(4, "Porta", "txtPorta");
  txtBasedados_ = linha(5, "Base de Dados", "txtBasedados");
  txtCaminhoCentral_ = linha(6, "Caminho Tabrivo(Central)", "txtCaminhoCentral");
  txtCaminhoCentral_->setMinimumWidth(280);

  auto* picture1 = new QLabel(this);
  picture1->setObjectName(QStringLiteral("Picture1"));
  picture1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
  grelha->addWidget(picture1, 0, 0, 6, 1, Qt::AlignTop);

  auto* command1 = new QPushButton(QStringLiteral("OK"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  command1->setDefault(true);
  auto* command2 = new QPushButton(QStringLiteral("Sair"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  // A button without behaviour: it exists but is not offered.
  auto* command3 = new QPushButton(this);
  command3->setObjectName(QStringLiteral("Command3"));
  command3->setVisible(false);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(command1);
  botoes->addWidget(command2);
  botoes->addWidget(command3);
  grelha->addLayout(botoes, 6, 0, 1, 3);

  connect(command1, &QPushButton::clicked, this, &frmLoginBD::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);

  Form_Load();
}

frmLoginBD::~frmLoginBD() = default;

void frmLoginBD::showEvent(QShowEvent* evento) {
  if (!evento->spontaneous()) Form_Load();
  QDialog::showEvent(evento);
}

void frmLoginBD::Form_Load() {
  const clsLigacaoBD& ligacao = LigacaoBD();
  txtServidor_->setText(ligacao.Servidor());
  txtUtilizador_->setText(ligacao.Utilizador());
  txtPassword_->setText(ligacao.Password());
  txtPorta_->setText(ligacao.Porta());
  txtBasedados_->setText(ligacao.Basedados());
  txtCaminhoCentral_->setText(ligacao.CaminhoCentral());
}

void frmLoginBD::Command1_Click() {
  clsLigacaoBD nova = LigacaoBD();
  nova.setBasedados(txtBasedados_->text());
  nova.setPassword(txtPassword_->text());
  nova.setServidor(txtServidor_->text());
  nova.setUtilizador(txtUtilizador_->text());
  nova.setPorta(txtPorta_->text());
  nova.setCaminhoCentral(txtCaminhoCentral_->text());
  // A value the settings file would store altered is refused: the dialog stays open and
  // nothing changes.
  try {
    nova.VerificarCodigoPagina();
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
    return;
  }
  LigacaoBD() = nova;
  LigacaoBD().WriteToINI(FicheiroIni, interacao_.get());
  accept();
}

}  // namespace tabrivo
