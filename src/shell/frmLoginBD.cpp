/*
 * Edits the database connection settings held by LigacaoBD. The six fields are loaded from it,
 * Testar Ligação tries the typed values on a worker with progress, and OK checks them, stores them
 * in LigacaoBD and writes them to FicheiroIni. DefinicoesEscritas is the one place where the
 * fields become a clsLigacaoBD. It starts from the current settings, so anything without a field
 * keeps its value. Form_Load runs in the constructor and again on each non-spontaneous show, so a
 * reopened dialog shows the stored values rather than earlier unsaved typing.
 */
#include "shell/frmLoginBD.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/InteracaoJanela.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

frmLoginBD::frmLoginBD(Interacao* interacao, QWidget* pai) : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmLoginBD"));
  setWindowTitle(QStringLiteral("Login"));

  auto* grelha = new QGridLayout(this);
  // Each call fills row n-1: the label, named Label plus n, goes in column 1 and its box in column
  // 2, leaving column 0 for the icon. For example, linha(4, ...) fills row 3 with Label4 and
  // txtPorta.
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
  // The icon spans the six field rows, 0 to 5.
  grelha->addWidget(picture1, 0, 0, 6, 1, Qt::AlignTop);

  auto* command1 = new QPushButton(QStringLiteral("OK"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  command1->setDefault(true);
  auto* command2 = new QPushButton(QStringLiteral("Sair"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  // Tries the settings as typed, before they are saved.
  auto* command3 = new QPushButton(QStringLiteral("Testar Ligação"), this);
  command3->setObjectName(QStringLiteral("Command3"));
  // Not auto-default, so Enter in a field still triggers OK rather than the test.
  command3->setAutoDefault(false);

  auto* botoes = new QHBoxLayout;
  botoes->addWidget(command3);
  botoes->addStretch();
  botoes->addWidget(command1);
  botoes->addWidget(command2);
  // The buttons take row 6, below the six fields, across all three columns.
  grelha->addLayout(botoes, 6, 0, 1, 3);

  connect(command1, &QPushButton::clicked, this, &frmLoginBD::Command1_Click);
  // Sair only rejects, and nothing typed is kept.
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(command3, &QPushButton::clicked, this, &frmLoginBD::Command3_Click);

  Form_Load();
  ui::AjustarFormulario(this);
}

frmLoginBD::~frmLoginBD() = default;

void frmLoginBD::showEvent(QShowEvent* evento) {
  // A spontaneous show, which comes from the window system, keeps what was typed; a show from the
  // program reloads the stored values.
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

clsLigacaoBD frmLoginBD::DefinicoesEscritas() const {
  // Starts from the current settings, so values without a field carry over unchanged.
  clsLigacaoBD nova = LigacaoBD();
  nova.setBasedados(txtBasedados_->text());
  nova.setPassword(txtPassword_->text());
  nova.setServidor(txtServidor_->text());
  nova.setUtilizador(txtUtilizador_->text());
  nova.setPorta(txtPorta_->text());
  nova.setCaminhoCentral(txtCaminhoCentral_->text());
  return nova;
}

void frmLoginBD::Command3_Click() {
  const clsLigacaoBD nova = DefinicoesEscritas();
  QPointer<frmLoginBD> janela(this);
  QString erro;
  // The connection opens on a worker: an address that does not answer keeps the dialog alive.
  const bool ok = ExecutorComProgresso::Executar(
      this, {QStringLiteral("Testar Ligação"), nova, interacao_.get(), false}, [](Ligacao&, Interacao&) {},
      &erro);
  // The dialog may be gone when the wait ends; the QPointer stops any further access.
  if (!janela) return;
  if (ok)
    interacao_->Mensagem(QStringLiteral("Ligação efectuada com sucesso ao servidor %1 (porta %2), base de dados %3.")
                             .arg(nova.Servidor(), nova.Porta().isEmpty() ? QStringLiteral("3306") : nova.Porta(),
                                  nova.Basedados()));
  else
    interacao_->Mensagem(QStringLiteral("A ligação com estas definições falhou.\n\n") + erro);
}

void frmLoginBD::Command1_Click() {
  clsLigacaoBD nova = DefinicoesEscritas();
  // A value the settings file would store altered is refused: the dialog stays open and
  // nothing changes.
  try {
    nova.VerificarCodigoPagina();
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
    return;
  }
  // The settings in memory are replaced, then written, only after the check passes, so a refused
  // value changes neither.
  LigacaoBD() = nova;
  LigacaoBD().WriteToINI(FicheiroIni, interacao_.get());
  accept();
}

}  // namespace tabrivo
