/*
 * A dialog that renumbers clients, optionally merging those with the same name and moving their
 * document folders. Init fills the two field combos from the window's own connection; without it
 * they stay empty and no field is set. Command2_Click reads the controls into ParametrosCompactar
 * and first runs a simulation on a worker through ExecutorComProgresso. It then shows the
 * resulting plan for confirmation and, on "Sim", runs the real compaction with its progress lines
 * appended to the list. Shared pointers carry each result out of the worker lambdas, and a
 * QPointer is checked after every run because the window may be gone when Executar returns.
 */
#include "maintenance/frmCompactarClientes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/InteracaoComProgresso.h"
#include "foundation/ui/PreencherWidgets.h"
#include "foundation/ui/Previsao.h"
#include "foundation/ui/TamanhoJanela.h"
#include "maintenance/CompactarClientes.h"

namespace tabrivo {

namespace {

// The default field name given to PreencherComboCampos for both the clients and processes combos.
const QString kCampoOmissao = QStringLiteral("campo6");

// The plan as the command line's --simular lists it: each client's old and new code.
ui::Previsao PrevisaoPlano(const compactar::ResultadoCompactar& r, const compactar::ParametrosCompactar& p) {
  ui::Previsao previsao;
  // Counts of plan lines that change code and lines that merge into another client; they feed the
  // summary below.
  qint64 mudam = 0, juntam = 0;
  for (const compactar::LinhaPlano& l : r.plano) {
    // A merge line is listed and counted as a merge even if its codes differ. Lines whose old and
    // new codes match add nothing to codigos but still count in "Clientes no plano". Example: a
    // plan with one merge, one 5 -> 3 and one 2 -> 2 gives 3 in the plan, 1 changing code and 1 to
    // merge.
    if (l.juntar) {
      ++juntam;
      previsao.codigos << QStringLiteral("juntar %1 em %2").arg(l.antigo, l.novo);
    } else if (l.antigo != l.novo) {
      ++mudam;
      previsao.codigos << QStringLiteral("cliente %1 -> %2").arg(l.antigo, l.novo);
    }
  }
  previsao.resumo = QStringLiteral("Clientes no plano: %1\nClientes que mudam de código: %2").arg(r.plano.size()).arg(mudam);
  if (juntam > 0) previsao.resumo += QStringLiteral("\nClientes a juntar noutro: %1").arg(juntam);
  // This note depends only on the chosen option, not on whether the plan actually holds any merge.
  if (p.juntar != compactar::JuntarDuplicados::Nao)
    previsao.resumo += QStringLiteral("\nOs clientes com o mesmo nome são juntos antes da compactação.");
  previsao.resumo += p.moverPastas ? QStringLiteral("\nAs pastas de documentos dos clientes mudam com eles.")
                                   : QStringLiteral("\nAs pastas de documentos ficam onde estão.");
  // The warning appears only when the simulation found folders whose code would pass to another
  // client.
  if (r.pastasComOutroDono > 0)
    previsao.avisos << QStringLiteral("Sem \"Move pastas\", %1 pasta(s) de documentos ficam com um código que "
                                      "passa a ser de outro cliente.")
                           .arg(r.pastasComOutroDono);
  return previsao;
}

}  // namespace

frmCompactarClientes::frmCompactarClientes(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmCompactarClientes"));
  setWindowTitle(QStringLiteral("Compactação de Clientes e Processos"));

  auto* grelha = new QGridLayout(this);
  QLabel* label1 =
      ui::Etiqueta(this, "Label1", QStringLiteral("Este utilitário efectua a compactação dos processos e clientes."));
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 2);

  cbCampoCliente_ = ui::Controlo<QComboBox>(this, "cbCampoCliente");
  cbCampoProcesso_ = ui::Controlo<QComboBox>(this, "cbCampoProcesso");
  ui::LinhaFormulario(grelha, 1,
                      ui::Etiqueta(this, "Label2",
                                   QStringLiteral("Campo da tabela de clientes onde vai guardar o código antigo:")),
                      cbCampoCliente_);
  ui::LinhaFormulario(grelha, 2,
                      ui::Etiqueta(this, "Label3",
                                   QStringLiteral("Campo da tabela de processos onde vai guardar o código antigo:")),
                      cbCampoProcesso_);

  // Only the constructor fills this combo, so its indices stay fixed for the cast in
  // Command2_Click.
  cbJuntaClientes_ = ui::Controlo<QComboBox>(this, "cbJuntaClientes");
  // The entries follow the order of JuntarDuplicados.
  cbJuntaClientes_->addItems({QStringLiteral("Não Junta Clientes com o mesmo Nome"),
                              QStringLiteral("Junta clientes com o mesmo nome na primeira ficha"),
                              QStringLiteral("Junta clientes com o mesmo nome na última ficha")});
  // Index 0 is the "no merge" entry, which is the default.
  cbJuntaClientes_->setCurrentIndex(0);
  grelha->addWidget(cbJuntaClientes_, 3, 0, 1, 2);

  chkPastas_ = new QCheckBox(QStringLiteral("Move pastas"), this);
  chkPastas_->setObjectName(QStringLiteral("chkPastas"));
  grelha->addWidget(chkPastas_, 4, 0, 1, 2);

  list1_ = ui::Controlo<QListWidget>(this, "List1");
  grelha->addWidget(list1_, 5, 0, 1, 2);

  // Kept for its name; it has no behaviour, so it is not offered.
  QPushButton* command3 = ui::Botao(this, "Command3", QStringLiteral("Abrir"));
  // The hidden button still takes its slot in the button row passed to LinhaBotoes.
  command3->setVisible(false);
  QPushButton* command2 = ui::Botao(this, "Command2", QStringLiteral("Confirmar"));
  QPushButton* command1 = ui::Botao(this, "Command1", QStringLiteral("Sair"));
  grelha->addLayout(ui::LinhaBotoes({command3}, {command2, command1}), 6, 0, 1, 2);

  connect(command2, &QPushButton::clicked, this, &frmCompactarClientes::Command2_Click);
  connect(command1, &QPushButton::clicked, this, &QDialog::reject);
  ui::AjustarFormulario(this);
}

frmCompactarClientes::~frmCompactarClientes() = default;

void frmCompactarClientes::Init() {
  ligacao_ = AbrirLigacao(LigacaoBD());
  PreencherComboCampos(ligacao_, *cbCampoCliente_, QStringLiteral("clientes"), kCampoOmissao);
  PreencherComboCampos(ligacao_, *cbCampoProcesso_, QStringLiteral("processos"), kCampoOmissao);
}

void frmCompactarClientes::Command2_Click() {
  const clsLigacaoBD definicoes = LigacaoBD();
  compactar::ParametrosCompactar p;
  // currentIndex is -1 when nothing is selected; qMax turns that into 0, the first entry, before
  // the cast to JuntarDuplicados.
  p.juntar = static_cast<compactar::JuntarDuplicados>(qMax(0, cbJuntaClientes_->currentIndex()));
  p.moverPastas = chkPastas_->isChecked();
  // Index 0 leaves campoClientes at its default, so the combo's first entry is never passed as a
  // field; the same holds for processes below.
  if (cbCampoCliente_->currentIndex() > 0) p.campoClientes = cbCampoCliente_->currentText();
  if (cbCampoProcesso_->currentIndex() > 0) p.campoProcessos = cbCampoProcesso_->currentText();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes.CaminhoCentral());
  // The backup goes to the application folder with the installation's own settings; the
  // parameters keep a pointer to them, so the job holds its own copy.
  auto copia = std::make_shared<clsLigacaoBD>(definicoes);

  // Executar runs while the user can still act on the application, so the window may be destroyed
  // before it returns; this pointer turns null if that happens.
  QPointer<frmCompactarClientes> janela(this);

  // What the run would do, read on the worker without changing anything (no backup either).
  auto plano = std::make_shared<compactar::ResultadoCompactar>();
  // The simulation works on a copy with simular set and no backup pointer, so p stays as it is for
  // the real run.
  compactar::ParametrosCompactar simulacao = p;
  simulacao.simular = true;
  if (!ExecutorComProgresso::Executar(this, {windowTitle(), definicoes, interacao_.get(), true},
                                      [simulacao, plano](Ligacao& ligacao, Interacao& interacao) {
                                        SistemaFicheiros fs;
                                        *plano = compactar::CompactarClientes(ligacao, fs, interacao, simulacao);
                                      }))
    return;
  // The simulation returned, but the window it would report to may no longer exist.
  if (!janela) return;
  // Any answer other than Sim ends here without touching the data.
  if (ui::PerguntarPrevisao(*interacao_, this, windowTitle(), PrevisaoPlano(*plano, p),
                            QStringLiteral("Confirma a compactação?")) != Resposta::Sim)
    return;

  auto resultado = std::make_shared<compactar::ResultadoCompactar>();
  // The lambda is mutable because p.copia is assigned inside it. Capturing copia keeps the
  // settings it points to alive for the whole run, after Command2_Click's locals are gone.
  Trabalho trabalho = [p, copia, resultado, lista = QPointer<QListWidget>(list1_), dono = QPointer<QObject>(list1_)](
                          Ligacao& ligacao, Interacao& interacao) mutable {
    // Set on the worker's own copy of p, pointing at the shared settings the lambda owns.
    p.copia = copia.get();
    SistemaFicheiros fs;
    // A run over a whole installation writes hundreds of thousands of lines.
    ui::InteracaoComProgresso comLista(interacao, dono, [lista](const QStringList& linhas) {
      // Each call receives a batch of lines, added in one go and followed by a scroll to the
      // newest.
      lista->addItems(linhas);
      lista->scrollToBottom();
    });
    *resultado = compactar::CompactarClientes(ligacao, fs, comLista, p);
  };
  const bool ok =
      ExecutorComProgresso::Executar(this, {windowTitle(), definicoes, interacao_.get(), true}, trabalho);
  if (!janela || !ok) return;  // an error has been shown with its description
  // A cancelled run is reported before a withdrawn one, so cancelado wins when both are set.
  if (resultado->cancelado)
    interacao_->Mensagem(
        QStringLiteral("Processamento interrompido. Volte a confirmar para continuar a compactação."));
  else if (resultado->desistiu)
    interacao_->Mensagem(QStringLiteral("Compactação não iniciada."));
  else
    interacao_->Mensagem(QStringLiteral("Processamento terminado."));
}

}  // namespace tabrivo
