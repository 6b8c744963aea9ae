/*
 * Window that converts the installation from the old numbering to the new one, database and
 * document folders together. Init opens a connection only to list the columns of clientes and
 * processos, while each run uses its own connection on a worker through Correr. Processar checks
 * the digits, runs the engine once with simular set to build a plan, shows its totals and codes,
 * and on agreement runs it again for real with a run log and the state the plan found.
 */
#include "maintenance/frmMudarNumeracao.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/PreencherWidgets.h"
#include "foundation/ui/Previsao.h"
#include "foundation/ui/TamanhoJanela.h"
#include "maintenance/MudarNumeracao.h"

namespace tabrivo {

namespace {

// Passed to PreencherComboCampos as the default column for both lists.
const QString kCampoOmissao = QStringLiteral("campo6");

// The plan as the command line's --simular shows it: totals, rows per column, codes, folders.
ui::Previsao PrevisaoPlano(const PlanoNumeracao& plano) {
  // Total of the rows to change over all columns: {a: 3, b: 5} gives 8.
  qint64 linhas = 0;
  for (const auto& [campo, n] : plano.linhas) linhas += n;
  ui::Previsao p;
  if (plano.continuacao) p.resumo += QStringLiteral("Continuação de uma conversão interrompida.\n");
  p.resumo += QStringLiteral("Clientes a converter: %1\nProcessos a converter: %2\nLinhas a mudar: %3\n"
                             "Pastas a mudar: %4")
                  .arg(plano.clientes.size())
                  .arg(plano.processos.size())
                  .arg(linhas)
                  .arg(plano.pastas.size());
  p.linhas = plano.linhas;
  for (const auto& l : plano.clientes) p.codigos << QStringLiteral("cliente %1 -> %2").arg(l.antigo, l.novo);
  for (const auto& l : plano.processos) p.codigos << QStringLiteral("processo %1 -> %2").arg(l.antigo, l.novo);
  p.pastas = plano.pastas;
  return p;
}

}  // namespace

frmMudarNumeracao::frmMudarNumeracao(Interacao* interacao, QWidget* pai)
    : QWidget(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmMudarNumeracao"));
  setWindowTitle(QStringLiteral("Mudar numeração antiga para nova"));

  auto* grelha = new QGridLayout(this);
  auto* label1 = new QLabel(QStringLiteral("Antes de correr este utilitário, confirme que tem uma cópia de "
                                           "segurança actualizada  da base de dados e da pasta pendentes dos "
                                           "documentos."),
                            this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 2);

  auto linha = [&](int n, const char* nomeEtiqueta, const char* legenda, QWidget* controlo) {
    auto* etiqueta = new QLabel(QString::fromUtf8(legenda), this);
    etiqueta->setObjectName(QString::fromLatin1(nomeEtiqueta));
    etiqueta->setBuddy(controlo);
    grelha->addWidget(etiqueta, n, 0);
    grelha->addWidget(controlo, n, 1);
  };
  txtNDCodCliente_ = new QLineEdit(this);
  txtNDCodCliente_->setObjectName(QStringLiteral("txtNDCodCliente"));
  txtNDCodProcesso_ = new QLineEdit(this);
  txtNDCodProcesso_->setObjectName(QStringLiteral("txtNDCodProcesso"));
  cbCampoClientes_ = new QComboBox(this);
  cbCampoClientes_->setObjectName(QStringLiteral("cbCampoClientes"));
  cbCampoProcessos_ = new QComboBox(this);
  cbCampoProcessos_->setObjectName(QStringLiteral("cbCampoProcessos"));
  linha(1, "Label4", "Digitos Cód. Clientes", txtNDCodCliente_);
  linha(2, "Label5", "Digitos Cód Processo", txtNDCodProcesso_);
  linha(3, "Label2", "Guardar o codigo antigo no campo (Clientes):", cbCampoClientes_);
  linha(4, "Label3", "Guardar o codigo antigo no campo (Processos):", cbCampoProcessos_);

  auto* command2 = new QPushButton(QStringLiteral("Processar"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  auto* command1 = new QPushButton(QStringLiteral("Sair"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(command2);
  botoes->addWidget(command1);
  grelha->addLayout(botoes, 5, 0, 1, 2);

  connect(command1, &QPushButton::clicked, this, &frmMudarNumeracao::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &frmMudarNumeracao::Command2_Click);
  ui::AjustarFormulario(this);
}

frmMudarNumeracao::~frmMudarNumeracao() = default;

void frmMudarNumeracao::Init() {
  ligacao_ = AbrirLigacao(LigacaoBD());
  PreencherComboCampos(ligacao_, *cbCampoClientes_, QStringLiteral("clientes"), kCampoOmissao);
  PreencherComboCampos(ligacao_, *cbCampoProcessos_, QStringLiteral("processos"), kCampoOmissao);
}

void frmMudarNumeracao::Command1_Click() {
  // Inside the frame the window lives in a sub-window: that is what goes.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  // Set just before closing so the window is deleted, not merely hidden.
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

// resultado is captured by reference, so it must stay alive for the whole run; both callers keep
// it on their own stack across the call.
bool frmMudarNumeracao::Correr(const ParametrosMudarNumeracao& parametros, ResultadoMudarNumeracao& resultado,
                               QString& erro) {
  // Without an Interacao given, the runner makes message boxes of its own, so a question
  // of the job never reaches a window that is gone.
  return ExecutorComProgresso::Executar(
      this, {windowTitle(), LigacaoBD(), interacaoDada_, false},
      [parametros, &resultado](Ligacao& ligacao, Interacao& interacao) {
        // A file-system object of this run: its folder listings must not outlive it.
        SistemaFicheiros fs;
        resultado = MudarNumeracao(ligacao, fs, interacao, parametros);
      },
      &erro);
}

void frmMudarNumeracao::Command2_Click() { Processar(); }

void frmMudarNumeracao::Processar() {
  ParametrosMudarNumeracao p;
  p.digitosCliente = txtNDCodCliente_->text();
  p.digitosProcesso = txtNDCodProcesso_->text();
  // Entry 0 of each list means no column chosen, leaving the field unset so the old codes are not
  // kept.
  if (cbCampoClientes_->currentIndex() > 0) p.campoClientes = cbCampoClientes_->currentText();
  if (cbCampoProcessos_->currentIndex() > 0) p.campoProcessos = cbCampoProcessos_->currentText();
  // The documents root comes from the central path of the current settings, the same place the
  // worker's connection is built from.
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(LigacaoBD().CaminhoCentral());
  // What is typed wrong is said here, without a progress dialog behind the message.
  if (const QString erroDigitos = ErroDigitosNumeracao(p.digitosCliente, p.digitosProcesso);
      !erroDigitos.isEmpty()) {
    interacao_->Mensagem(erroDigitos);
    return;
  }
  QPointer<frmMudarNumeracao> janela(this);
  QString erro;

  // The plan first, changing nothing; the engine's messages and its question about an
  // interrupted conversion come from here.
  ParametrosMudarNumeracao simulacao = p;
  simulacao.simular = true;
  ResultadoMudarNumeracao plano;
  // The simulation fills plano.anterior and plano.plano, both needed for the question and for the
  // real run.
  const bool planoOk = Correr(simulacao, plano, erro);
  if (!janela) return;
  if (!planoOk) {
    interacao_->Mensagem(erro);
    return;
  }
  // When the engine planned nothing it has already spoken to the person, so this returns silently.
  if (!plano.planeado) return;
  if (ui::PerguntarPrevisao(*interacao_, this, windowTitle(), PrevisaoPlano(plano.plano),
                            QStringLiteral("Pretende continuar?")) != Resposta::Sim)
    return;

  // Hands the state the simulation found (an interrupted conversion, for instance) to the real
  // run, so it continues that conversion rather than restarting it.
  p.anterior = plano.anterior;
  // The run's own log; it closes when the run has ended (Correr waits for it).
  LogExecucao log;
  log.Iniciar(QStringLiteral("MUDANUMERACAO_"));
  p.log = &log;
  ResultadoMudarNumeracao resultado;
  const bool ok = Correr(p, resultado, erro);
  // Terminar follows Correr in both outcomes, so the log is closed whether or not the run failed.
  log.Terminar();
  // The window may have been closed while the run kept the event loop going; after that, none of
  // its members may be touched.
  if (!janela) return;
  if (!ok)
    interacao_->Mensagem(erro);
  else if (resultado.cancelado)
    interacao_->Mensagem(
        QStringLiteral("Processamento interrompido. Volte a processar para continuar a conversão."));
}

}  // namespace tabrivo
