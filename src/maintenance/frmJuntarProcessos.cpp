/*
 * Dialog that moves processes, with their documents, from one client to another in the same
 * database. Both client lists are filled from one connection that Init opens, and typing a code,
 * changing a list or leaving a filter field refreshes the origin and destination counts through
 * ActContadores. Command2_Click checks both clients, runs a simulation on a worker, and asks for
 * confirmation over the resulting plan. It then runs the merge on a worker whose progress lines
 * reach label4_, and refreshes the counts when the run returns.
 */
#include "maintenance/frmJuntarProcessos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/InteracaoComProgresso.h"
#include "foundation/ui/Previsao.h"
#include "foundation/ui/TamanhoJanela.h"
#include "maintenance/JuntarProcessos.h"

namespace tabrivo {

namespace {

}  // namespace

frmJuntarProcessos::frmJuntarProcessos(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmJuntarProcessos"));
  setWindowTitle(QStringLiteral("Juntar Processos"));

  auto etiqueta = [this](const char* nome, const char* texto) {
    return ui::Etiqueta(this, nome, QString::fromUtf8(texto));
  };
  auto caixa = [this](const char* nome) { return ui::Controlo<QLineEdit>(this, nome); };
  // The 30-character minimum keeps the combo wide enough for "code-name" entries however short the
  // current one is.
  auto combo = [this](const char* nome) {
    auto* c = ui::Controlo<QComboBox>(this, nome);
    c->setMinimumContentsLength(30);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
  };

  // Rows: 0 intro text, 1–2 origin with its count, 3–4 destination with its count, 5 filters, 6
  // progress line, 7 buttons.
  auto* grelha = new QGridLayout(this);
  QLabel* label1 = etiqueta(
      "Label1",
      "Este utilitário permite mover processos em bloco de um cliente para outro, incluindo documentos.");
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 3);

  QLabel* label2 = etiqueta("Label2", "Cliente Origem:");
  cod1_ = caixa("cod1");
  cod1_->setMaximumWidth(90);
  combo1_ = combo("Combo1");
  label2->setBuddy(cod1_);
  grelha->addWidget(label2, 1, 0);
  grelha->addWidget(cod1_, 1, 1);
  grelha->addWidget(combo1_, 1, 2);
  label5_ = etiqueta("Label5", "");
  grelha->addWidget(label5_, 2, 1, 1, 2);

  QLabel* label3 = etiqueta("Label3", "Cliente Destino:");
  cod2_ = caixa("cod2");
  cod2_->setMaximumWidth(90);
  combo2_ = combo("Combo2");
  label3->setBuddy(cod2_);
  grelha->addWidget(label3, 3, 0);
  grelha->addWidget(cod2_, 3, 1);
  grelha->addWidget(combo2_, 3, 2);
  label6_ = etiqueta("Label6", "");
  grelha->addWidget(label6_, 4, 1, 1, 2);

  auto* filtros = new QGridLayout;
  // Each entry is label name, caption, field name and the member that receives the created field,
  // so the loop below also assigns txtProcessoI_, txtProcessoF_ and txtMascara_.
  const std::tuple<const char*, const char*, const char*, QLineEdit**> campos[] = {
      {"Label7", "Proc.Inicial (ex.:0001)", "txtProcessoI", &txtProcessoI_},
      {"Label8", "Proc.Final (ex.:0023Z)", "txtProcessoF", &txtProcessoF_},
      {"Label9", "Máscara (Ex.:%.10%)", "txtMascara", &txtMascara_},
  };
  int coluna = 0;
  for (const auto& [nomeEtiqueta, texto, nomeCaixa, destino] : campos) {
    QLabel* l = etiqueta(nomeEtiqueta, texto);
    *destino = caixa(nomeCaixa);
    l->setBuddy(*destino);
    filtros->addWidget(l, 0, coluna);
    // Captions go on row 0 and fields on row 1 of the inner grid, one column per filter.
    filtros->addWidget(*destino, 1, coluna++);
  }
  grelha->addLayout(filtros, 5, 0, 1, 3);

  label4_ = etiqueta("Label4", "");
  label4_->setWordWrap(true);
  grelha->addWidget(label4_, 6, 0, 1, 3);

  QPushButton* command2 = ui::Botao(this, "Command2", QStringLiteral("Processar"));
  QPushButton* command1 = ui::Botao(this, "Command1", QStringLiteral("Cancelar"));
  grelha->addLayout(ui::LinhaBotoes({}, {command2, command1}), 7, 0, 1, 3);

  // Typing a code picks the matching client in the list beside it.
  connect(cod1_, &QLineEdit::textChanged, this, [this](const QString& t) { Seleccionar(combo1_, t); });
  connect(cod2_, &QLineEdit::textChanged, this, [this](const QString& t) { Seleccionar(combo2_, t); });
  connect(combo1_, &QComboBox::currentIndexChanged, this, &frmJuntarProcessos::ActContadores);
  connect(combo2_, &QComboBox::currentIndexChanged, this, &frmJuntarProcessos::ActContadores);
  // Filters only affect the origin count, refreshed when editing ends rather than on every
  // keystroke.
  for (QLineEdit* c : {txtProcessoI_, txtProcessoF_, txtMascara_})
    connect(c, &QLineEdit::editingFinished, this, &frmJuntarProcessos::ActContadores);
  connect(command2, &QPushButton::clicked, this, &frmJuntarProcessos::Command2_Click);
  // "Cancelar" closes the dialog without running anything.
  connect(command1, &QPushButton::clicked, this, &QDialog::reject);
  ui::AjustarFormulario(this);
}

frmJuntarProcessos::~frmJuntarProcessos() = default;

void frmJuntarProcessos::Init() { Init(LigacaoBD()); }

// definicoes_ keeps the settings for Command2_Click, which reads the documents root and passes
// them to the worker; Init must therefore run before Processar is used.
void frmJuntarProcessos::Init(const clsLigacaoBD& definicoes) {
  definicoes_ = definicoes;
  ligacao_ = AbrirLigacao(definicoes);
  const auto clientes = juntar::ListarClientes(ligacao_);
  // Both lists get the same clients, so origin and destination are chosen from one set.
  PreencherClientes(combo1_, clientes);
  PreencherClientes(combo2_, clientes);
  // With nothing chosen yet, both summaries come out empty.
  ActContadores();
}

void frmJuntarProcessos::PreencherClientes(QComboBox* combo,
                                           const std::vector<std::pair<QString, QString>>& clientes) {
  // Clearing and refilling would otherwise fire currentIndexChanged and query counts once per
  // change; Init refreshes once afterwards instead.
  const QSignalBlocker bloqueio(combo);
  combo->clear();
  combo->addItem(QStringLiteral("<Escolher>"));
  for (const auto& [codigo, nome] : clientes) combo->addItem(codigo + QLatin1Char('-') + nome, codigo);
  combo->setCurrentIndex(0);
}

// The code kept with the entry, so that a code holding "-" is read whole; "<Escolher>"
// has none.
QString frmJuntarProcessos::CodigoCliente(const QComboBox* combo) {
  // Entry 0 is the "<Escolher>" placeholder, so only indexes above 0 carry a code.
  return combo->currentIndex() > 0 ? combo->currentData().toString() : QString();
}

void frmJuntarProcessos::Seleccionar(QComboBox* combo, const QString& texto) {
  // The loop keeps the last match: with entries "12-Ana" and "123-Rui", typing "12" selects
  // "123-Rui". An empty text matches every entry, so the last client is chosen.
  int escolhido = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).trimmed().startsWith(texto)) escolhido = i;
  // No match leaves the current choice as it is.
  if (escolhido < 0) return;
  {
    // Blocked so that the counts are refreshed once, by the explicit call below, and also when the
    // index did not change.
    const QSignalBlocker bloqueio(combo);
    combo->setCurrentIndex(escolhido);
  }
  ActContadores();
}

QString frmJuntarProcessos::Contadores(const QString& cliente, bool comSeleccao) {
  // No client chosen clears the summary without querying.
  if (cliente.isEmpty()) return QString();
  // Only the origin is filtered by the range and mask fields; the destination gets an empty
  // condition and counts all its processes.
  const juntar::Condicao condicao =
      comSeleccao
          ? juntar::GetMascara(cliente, txtProcessoI_->text(), txtProcessoF_->text(), txtMascara_->text())
          : juntar::Condicao{};
  return juntar::TextoContadores(juntar::ContarProcessos(ligacao_, cliente, condicao));
}

void frmJuntarProcessos::ActContadores() {
  // Signals can arrive before Init has opened the connection; in that case there is nothing to
  // count yet.
  if (!ligacao_.aberta()) return;
  try {
    label5_->setText(Contadores(CodigoCliente(combo1_), true));
    label6_->setText(Contadores(CodigoCliente(combo2_), false));
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(ui::ExplicarErro(e));
  }
}

void frmJuntarProcessos::Command2_Click() {
  juntar::ParametrosJuntarProcessos p;
  try {
    const QString origem = CodigoCliente(combo1_), destino = CodigoCliente(combo2_);
    // Missing choices are thrown as ErroTabrivo so they reach the person through the same message
    // path as the errors raised by VerificarClientes.
    if (origem.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente origem."));
    if (destino.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente destino."));
    std::tie(p.origem, p.destino) = juntar::VerificarClientes(ligacao_, origem, destino);
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(ui::ExplicarErro(e));
    return;
  }
  p.inicial = txtProcessoI_->text();
  p.final = txtProcessoF_->text();
  p.mascara = txtMascara_->text();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes_->CaminhoCentral());

  // Executar keeps the event loop running, so the dialog may be closed and destroyed meanwhile;
  // janela becomes null then and every step after a run checks it.
  QPointer<frmJuntarProcessos> janela(this);
  const ExecutorComProgresso::Opcoes opcoes{windowTitle(), definicoes_, interacao_.get(), true};

  // What the run would do, read on the worker: the person answers knowing it.
  auto plano = std::make_shared<juntar::PlanoJuntarProcessos>();
  // A false return means the error was already reported, so nothing more is said; the plan is held
  // by a shared_ptr because the worker writes it and this dialog reads it.
  if (!ExecutorComProgresso::Executar(this, opcoes, [p, plano](Ligacao& ligacao, Interacao&) {
        SistemaFicheiros fs;
        *plano = juntar::Simular(ligacao, fs, p);
      }))
    return;
  if (!janela) return;
  ui::Previsao previsao{plano->Resumo(), plano->linhas, {}, plano->pastas, {}};
  // Each planned renumbering is listed as "old -> new".
  for (const auto& l : plano->processos) previsao.codigos << l.antigo + QStringLiteral(" -> ") + l.novo;
  if (ui::PerguntarPrevisao(*interacao_, this, windowTitle(), previsao,
                            QStringLiteral("Confirma a junção dos processos?")) != Resposta::Sim) {
    interacao_->Mensagem(QStringLiteral("Operação cancelada."));
    return;
  }

  // The result is shared with the worker so that cancelado can be read here after the run.
  auto resultado = std::make_shared<juntar::ResultadoJuntarProcessos>();
  const bool ok = ExecutorComProgresso::Executar(
      this, opcoes,
      [p, resultado, etiqueta = QPointer<QLabel>(label4_), dono = QPointer<QObject>(label4_)](
          Ligacao& ligacao, Interacao& interacao) {
        SistemaFicheiros fs;
        // The label shows the last line of each batch.
        ui::InteracaoComProgresso comEtiqueta(interacao, dono,
                                              [etiqueta](const QStringList& linhas) { etiqueta->setText(linhas.last()); });
        *resultado = juntar::Processar(ligacao, fs, comEtiqueta, p);
      });
  if (!janela) return;
  // Counts are refreshed even after an error or cancellation, since part of the block may already
  // have moved.
  ActContadores();
  if (!ok) return;  // the error has been shown
  interacao_->Mensagem(resultado->cancelado ? QStringLiteral("Operação cancelada.")
                                            : QStringLiteral("Operação terminada com sucesso."));
}

}  // namespace tabrivo
