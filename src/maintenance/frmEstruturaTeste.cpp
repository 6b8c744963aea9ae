/*
 * A dialog that builds a test folder tree under a chosen directory from the processes in the
 * database. Init stores the connection settings and opens the window's connection; Command1_Click
 * falls back to LigacaoBD() when Init was never called. The run itself goes through
 * ExecutorComProgresso, which calls CriarEstruturaTeste on a worker connection and fills in an
 * error text when it fails. interacaoDada_ is the raw Interacao handed to the executor, while
 * interacao_ shows the error message afterwards.
 */
#include "maintenance/frmEstruturaTeste.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/TamanhoJanela.h"
#include "foundation/ui/modOpenFile.h"
#include "maintenance/EstruturaTeste.h"

namespace tabrivo {

frmEstruturaTeste::frmEstruturaTeste(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmEstruturaTeste"));
  setWindowTitle(QStringLiteral("Cria estrutura de teste"));

  auto* grelha = new QGridLayout(this);
  auto* label1 = new QLabel(
      QStringLiteral("Cria uma estrutura de pastas para efeito de testes, com base nos processos existentes"),
      this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 3);

  auto* label2 = new QLabel(QStringLiteral("Directoria:"), this);
  label2->setObjectName(QStringLiteral("Label2"));
  txtCaminho_ = new QLineEdit(this);
  txtCaminho_->setObjectName(QStringLiteral("txtCaminho"));
  label2->setBuddy(txtCaminho_);
  auto* command3 = new QPushButton(QStringLiteral("..."), this);
  command3->setObjectName(QStringLiteral("Command3"));
  grelha->addWidget(label2, 1, 0);
  grelha->addWidget(txtCaminho_, 1, 1);
  grelha->addWidget(command3, 1, 2);

  auto* command1 = new QPushButton(QStringLiteral("Confirmar"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  auto* command2 = new QPushButton(QStringLiteral("Sair"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  // With auto-default off, Confirmar does not become the default button when it gets focus, so
  // Enter cannot start the run through it.
  command1->setAutoDefault(false);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(command1);
  botoes->addWidget(command2);
  grelha->addLayout(botoes, 2, 0, 1, 3);

  connect(command1, &QPushButton::clicked, this, &frmEstruturaTeste::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(command3, &QPushButton::clicked, this, &frmEstruturaTeste::Command3_Click);
  ui::AjustarFormulario(this);
}

frmEstruturaTeste::~frmEstruturaTeste() = default;

void frmEstruturaTeste::Init() { Init(LigacaoBD()); }

void frmEstruturaTeste::Init(const clsLigacaoBD& definicoes) {
  definicoes_ = definicoes;
  // definicoes_ is set first because the connection is opened from it.
  ligacao_ = AbrirLigacao(*definicoes_);
}

// The text is replaced by whatever EscolherPasta returns, an empty result included.
void frmEstruturaTeste::Command3_Click() { txtCaminho_->setText(EscolherPasta(this)); }

void frmEstruturaTeste::Command1_Click() {
  const QString caminho = txtCaminho_->text();
  QPointer<frmEstruturaTeste> janela(this);
  QString erro;
  // The path is copied into the lambda so the worker does not read the line edit. The error text
  // comes back through the last argument.
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), definicoes_.value_or(LigacaoBD()), interacaoDada_, false},
      [caminho](Ligacao& ligacao, Interacao& interacao) {
        SistemaFicheiros fs;
        CriarEstruturaTeste(ligacao, fs, interacao, caminho);
      },
      &erro);
  // The error is shown only when the run failed and the window still exists to own the message.
  if (janela && !ok) interacao_->Mensagem(erro);
}

}  // namespace tabrivo
