/*
 * A widget, often hosted in an MDI sub-window, that turns a folder tree into clients and processes
 * with importar::Processar. Init opens the connection and fills every control from
 * importar::Preparar and fixed defaults. Parametros reads the controls back into
 * ParametrosImportarProcessos, and EscolhasVerificadas adds the check by VerificarEscolhas.
 * "Simular" and "Processar" both call EscolhasVerificadas first and then run on a worker through
 * ExecutorComProgresso, each keeping its result in a shared pointer read after the run. The two
 * mode checkboxes are kept mutually exclusive, and Parametros gives Insolvencias precedence if
 * both are ever checked.
 */
#include "maintenance/frmImpProcessos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/PreencherWidgets.h"
#include "foundation/ui/modOpenFile.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

namespace {

// Any valor other than the first item's text selects the second item, empty included. Example:
// PreencheTipoCliente with an empty valor selects "Colectivo".
void DoisItens(QComboBox& combo, const QString& primeiro, const QString& segundo, const QString& valor) {
  combo.clear();
  combo.addItems({primeiro, segundo});
  combo.setCurrentIndex(valor == primeiro ? 0 : 1);
}

// The text of a combo, empty when its first item ("<Escolher>", "<Não guardar>") is chosen.
QString Escolhido(const QComboBox* combo) { return combo->currentIndex() > 0 ? combo->currentText() : QString(); }

// Both the object name and the text are read as UTF-8, since some names hold non-ASCII letters, as
// in "chkNãoCopiaDocumentos".
QCheckBox* Caixa(QWidget* pai, const char* nomeUtf8, const char* texto) {
  auto* c = new QCheckBox(QString::fromUtf8(texto), pai);
  c->setObjectName(QString::fromUtf8(nomeUtf8));
  return c;
}

}  // namespace

frmImpProcessos::frmImpProcessos(Interacao* interacao, QWidget* pai) : QWidget(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmImpProcessos"));
  setWindowTitle(QStringLiteral("Importar processos a partir das pastas"));

  auto* frame1 = new QGroupBox(QStringLiteral("Importação de Processos"), this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* grelha = new QGridLayout(frame1);
  // A minimum of 24 characters keeps combos with short lists from collapsing and long entries from
  // widening the form.
  auto combo = [frame1](const char* nome) {
    auto* c = ui::Controlo<QComboBox>(frame1, nome);
    c->setMinimumContentsLength(24);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
  };
  auto etiqueta = [frame1](const char* nome, const char* texto) {
    return ui::Etiqueta(frame1, nome, QString::fromUtf8(texto));
  };

  txtPastaOrigem_ = ui::Controlo<QLineEdit>(frame1, "txtPastaOrigem");
  QPushButton* command1 = ui::Botao(frame1, "Command1", QStringLiteral("..."));
  command1->setMaximumWidth(40);
  auto* origem = new QHBoxLayout;
  origem->addWidget(txtPastaOrigem_, 1);
  origem->addWidget(command1);
  QLabel* label1 = etiqueta("Label1", "Pasta de Origem:");
  label1->setBuddy(txtPastaOrigem_);
  grelha->addWidget(label1, 0, 0);
  grelha->addLayout(origem, 0, 1);

  cbResponsavel_ = combo("cbResponsavel");
  cbDepartamento_ = combo("cbDepartamento");
  cbGestor_ = combo("cbGestor");
  cbIva_ = combo("cbIva");
  cbTipoCliente_ = combo("cbTipoCliente");
  cbFicheirosSoltos_ = combo("cbFicheirosSoltos");
  cbParteContraria_ = combo("cbParteContraria");
  txtClienteInicial_ = ui::Controlo<QLineEdit>(frame1, "txtClienteInicial");
  cbCamposClientes_ = combo("cbCamposClientes");
  cbCamposProcessos_ = combo("cbCamposProcessos");
  lblDocumentos_ = ui::Etiqueta(frame1, "lblDocumentos", QString());
  lblDocumentos_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // This array and controlos below are matched by index, so a new row must be added to both at the
  // same position. The loop runs over this array's size, so controlos must have at least as many
  // entries.
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label2", "Nome do Advogado:"},
      {"Label3", "Departamento:"},
      {"Label4", "Gestor:"},
      {"Label5", "Taxa de Iva em vigor:"},
      {"Label6", "Tipo de Cliente:"},
      {"Label7", "Ficheiros Soltos:"},
      {"Label8", "Guardar o nome das pastas do segundo nível como parte contrária?"},
      {"Label9", "Iniciar importação no cliente:"},
      {"Label10", "Guardar caminho antigo (Clientes):"},
      {"Label11", "Guardar caminho antigo (Processos):"},
      {"Label13", "Pasta Documentos Pendentes:"},
  };
  QWidget* controlos[] = {cbResponsavel_,    cbDepartamento_,   cbGestor_,          cbIva_,
                          cbTipoCliente_,    cbFicheirosSoltos_, cbParteContraria_, txtClienteInicial_,
                          cbCamposClientes_, cbCamposProcessos_, lblDocumentos_};
  // Row 0 holds the source folder, so the labelled rows start at 1.
  int linha = 1;
  for (size_t k = 0; k < std::size(etiquetas); ++k) {
    QLabel* l = etiqueta(etiquetas[k].first, etiquetas[k].second);
    l->setWordWrap(true);
    ui::LinhaFormulario(grelha, linha++, l, controlos[k]);
  }
  grelha->setColumnStretch(1, 1);

  // The checkboxes sit below the group box, parented to the widget itself.
  chkInsolvencias_ = Caixa(this, "chkInsolvencias",
                           "Junta todas as pastas e documentos de um cliente num único processo (ex.: Insolvências)");
  chkNaoCopiaDocumentos_ = Caixa(this, "chkNãoCopiaDocumentos",
                                 "Cria apenas as fichas dos clientes e dos processos, não copia os documentos");
  chkNaoCriaProcessos_ =
      Caixa(this, "chkNaoCriaProcessos", "Em vez de criar processos, anexa todos os documentos ao cliente");

  QPushButton* simular = ui::Botao(this, "cmdSimular", QStringLiteral("Simular"));
  QPushButton* command3 = ui::Botao(this, "Command3", QStringLiteral("Processar"));
  QPushButton* command2 = ui::Botao(this, "Command2", QStringLiteral("Sair"));

  auto* disposicao = new QVBoxLayout(this);
  disposicao->addWidget(frame1);
  disposicao->addWidget(chkInsolvencias_);
  disposicao->addWidget(chkNaoCopiaDocumentos_);
  disposicao->addWidget(chkNaoCriaProcessos_);
  disposicao->addLayout(ui::LinhaBotoes({simular}, {command3, command2}));
  ui::AjustarFormulario(this);

  connect(command1, &QPushButton::clicked, this, &frmImpProcessos::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &frmImpProcessos::Command2_Click);
  connect(command3, &QPushButton::clicked, this, &frmImpProcessos::Command3_Click);
  connect(simular, &QPushButton::clicked, this, &frmImpProcessos::cmdSimular_Click);
  // toggled also fires on setChecked from the other slot, but each slot acts only when its own box
  // is checked, so the pair never loops.
  connect(chkInsolvencias_, &QCheckBox::toggled, this, &frmImpProcessos::chkInsolvencias_Click);
  connect(chkNaoCriaProcessos_, &QCheckBox::toggled, this, &frmImpProcessos::chkNaoCriaProcessos_Click);
}

frmImpProcessos::~frmImpProcessos() = default;

void frmImpProcessos::Init() { Init(LigacaoBD()); }

void frmImpProcessos::Init(const clsLigacaoBD& definicoes) {
  definicoes_ = definicoes;
  // The connection and the documents label both come from definicoes_, so it is stored first.
  ligacao_ = AbrirLigacao(definicoes_);
  txtPastaOrigem_->clear();
  // Preparar supplies the lists for the combos and the suggested first client.
  const importar::Preparacao prep = importar::Preparar(ligacao_);
  MostrarItens(*cbResponsavel_, prep.advogados);
  // Responsible and manager are both chosen from the same list of lawyers.
  MostrarItens(*cbGestor_, prep.advogados);
  MostrarItens(*cbDepartamento_, prep.departamentos);
  MostrarItens(*cbIva_, prep.iva);
  // An empty valor matches neither text, so "Colectivo" is selected.
  PreencheTipoCliente(*cbTipoCliente_, QString());
  PreencheFicheirosSoltos(*cbFicheirosSoltos_, QStringLiteral("Agarrar ao Cliente"));
  PreencheParteContraria(*cbParteContraria_, QStringLiteral("Sim"));
  MostrarItens(*cbCamposClientes_, prep.camposClientes);
  MostrarItens(*cbCamposProcessos_, prep.camposProcessos);
  txtClienteInicial_->setText(prep.clienteInicial);
  // The pending-documents path is shown under the central path, joined with backslashes.
  lblDocumentos_->setText(definicoes_.CaminhoCentral() + QStringLiteral("\\documentos\\pendentes"));
}

void frmImpProcessos::PreencheTipoCliente(QComboBox& combo, const QString& valor) {
  DoisItens(combo, QStringLiteral("Singular"), QStringLiteral("Colectivo"), valor);
}

void frmImpProcessos::PreencheFicheirosSoltos(QComboBox& combo, const QString& valor) {
  DoisItens(combo, QStringLiteral("Agarrar ao Cliente"), QStringLiteral("Criar Processo Novo"), valor);
}

void frmImpProcessos::PreencheParteContraria(QComboBox& combo, const QString& valor) {
  DoisItens(combo, QStringLiteral("Sim"), QStringLiteral("Não"), valor);
}

void frmImpProcessos::chkInsolvencias_Click() {
  // Only checking the box clears the other one; unchecking leaves it alone.
  if (chkInsolvencias_->isChecked()) chkNaoCriaProcessos_->setChecked(false);
}

void frmImpProcessos::chkNaoCriaProcessos_Click() {
  if (chkNaoCriaProcessos_->isChecked()) chkInsolvencias_->setChecked(false);
}

void frmImpProcessos::Command1_Click() {
  const QString pasta = EscolherPasta(this);
  // A cancelled choice, returned as empty, keeps the folder already typed.
  if (!pasta.isEmpty()) txtPastaOrigem_->setText(pasta);
}

void frmImpProcessos::Command2_Click() {
  // Inside the frame the window lives in a sub-window: that is what goes.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  // Without this attribute, close would only hide the widget or sub-window instead of deleting it.
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

importar::ParametrosImportarProcessos frmImpProcessos::Parametros() const {
  importar::ParametrosImportarProcessos p;
  // Surrounding spaces are dropped so an empty-looking path reaches VerificarEscolhas as empty.
  p.origem = txtPastaOrigem_->text().trimmed();
  p.responsavel = Escolhido(cbResponsavel_);
  p.departamento = Escolhido(cbDepartamento_);
  p.gestor = Escolhido(cbGestor_);
  p.iva = Escolhido(cbIva_);
  // Only index 0, "Singular", gives true; no selection (-1) reads as collective.
  p.singular = cbTipoCliente_->currentIndex() == 0;
  // Every index but 0, including -1, means a new process for loose files.
  p.ficheirosSoltos = cbFicheirosSoltos_->currentIndex() == 0 ? importar::FicheirosSoltos::AgarrarAoCliente
                                                              : importar::FicheirosSoltos::CriarProcessoNovo;
  p.parteContraria = cbParteContraria_->currentIndex() == 0;
  p.clienteInicial = txtClienteInicial_->text();
  p.campoClientes = Escolhido(cbCamposClientes_);
  p.campoProcessos = Escolhido(cbCamposProcessos_);
  // Insolvencias is tested first, so it wins if both boxes are checked.
  p.modo = chkInsolvencias_->isChecked()       ? importar::Modo::Insolvencias
           : chkNaoCriaProcessos_->isChecked() ? importar::Modo::SemProcessos
                                                : importar::Modo::Normal;
  p.copiarDocumentos = !chkNaoCopiaDocumentos_->isChecked();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(definicoes_.CaminhoCentral());
  return p;
}

bool frmImpProcessos::EscolhasVerificadas(importar::ParametrosImportarProcessos& p) {
  // p is overwritten before the check, so the caller gets the read parameters even when false is
  // returned.
  p = Parametros();
  try {
    // Only ErroTabrivo is turned into a message; any other exception passes to the caller.
    importar::VerificarEscolhas(p);
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao(), QString(), Icone::Informacao);
    return false;
  }
  return true;
}

void frmImpProcessos::cmdSimular_Click() {
  importar::ParametrosImportarProcessos p;
  if (!EscolhasVerificadas(p)) return;
  QPointer<frmImpProcessos> janela(this);
  auto plano = std::make_shared<importar::PlanoImportacao>();
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), definicoes_, interacao_.get(), true},
      [p, plano](Ligacao& ligacao, Interacao&) { *plano = importar::Simular(ligacao, p); });
  if (!janela || !ok) return;
  // The summary appears only after a successful simulation whose window still exists.
  interacao_->Mensagem(plano->Resumo(), QString(), Icone::Informacao);
}

void frmImpProcessos::Command3_Click() {
  importar::ParametrosImportarProcessos p;
  if (!EscolhasVerificadas(p)) return;
  QPointer<frmImpProcessos> janela(this);
  auto resultado = std::make_shared<importar::ResultadoImportarProcessos>();
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), definicoes_, interacao_.get(), true},
      [p, resultado](Ligacao& ligacao, Interacao& interacao) {
        *resultado = importar::Processar(ligacao, interacao, p);
      });
  if (!janela || !ok) return;  // the error has been shown with its description
  // Each entry pairs a folder with its client, as the message below uses them.
  const auto& ja = resultado->plano.jaImportadas;
  // The message names only the first skipped folder; the rest are counted.
  if (!ja.empty())
    interacao_->Mensagem(QStringLiteral("%1 pastas já tinham sido importadas numa execução anterior e ficaram como "
                                        "estão (a primeira: \"%2\", cliente %3).")
                             .arg(ja.size())
                             .arg(ja.front().first, ja.front().second),
                         QString(), Icone::Informacao);
  // After a cancel, the count of clients already imported is shown. Running Processar again skips
  // those folders.
  if (resultado->cancelado)
    interacao_->Mensagem(QStringLiteral("Importação interrompida: %1 clientes importados. Processe de novo para "
                                        "continuar; as pastas já importadas ficam como estão.")
                             .arg(resultado->importados),
                         QString(), Icone::Informacao);
  else
    interacao_->Mensagem(QStringLiteral("Processamento terminado"), QString(), Icone::Informacao);
}

}  // namespace tabrivo
