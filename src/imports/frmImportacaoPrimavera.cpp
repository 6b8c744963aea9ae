/*
 * The window of the PRIMAVERA import has four pages, and the last three stay disabled until
 * LigarBD connects to the source. Init opens the product connection and fills the old-code column
 * choice from it; it also keeps definicoes_, which Processar passes to each worker. LigarBD opens
 * the form's own source connection, fills both type lists from it and keeps the connection
 * parameters in origem_. Processar gathers the page choices, runs Simular on a worker and shows
 * its summary. Only on a yes does it run Importar on a second worker, which receives its product
 * connection from ExecutorComProgresso::Executar and opens the source again from origem_.
 */
#include "imports/frmImportacaoPrimavera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "foundation/ErroTabrivo.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

using namespace primavera;

namespace {

// Each list item keeps its type and series in these two roles, so Seleccionados reads the choice
// back from the data, never from the text shown.
constexpr int kTipo = Qt::UserRole;
constexpr int kSerie = Qt::UserRole + 1;

void PreencherListaTipos(QListWidget* lista, const std::vector<TipoDocumentoPrimavera>& tipos) {
  lista->clear();
  for (const TipoDocumentoPrimavera& t : tipos) {
    auto* item = new QListWidgetItem(t.Texto(), lista);
    item->setData(kTipo, t.chave.tipo);
    item->setData(kSerie, t.chave.serie);
  }
}

}  // namespace

frmImportacaoPrimavera::frmImportacaoPrimavera(Interacao* interacao, QWidget* pai)
    : QWidget(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmImportacaoPrimavera"));
  setWindowTitle(QStringLiteral("Importação PRIMAVERA"));

  // The texts are UTF-8 literals, so accented words such as "Ligação" reach Qt as written.
  auto etiqueta = [](QWidget* pai, const char* nome, const char* texto) {
    return ui::Etiqueta(pai, nome, QString::fromUtf8(texto));
  };
  auto caixa = [](QWidget* pai, const char* nome) { return ui::Controlo<QLineEdit>(pai, nome); };
  auto marca = [](QWidget* pai, const char* nome, const char* texto) {
    auto* c = ui::Controlo<QCheckBox>(pai, nome);
    c->setText(QString::fromUtf8(texto));
    return c;
  };

  tabStrip1_ = ui::Controlo<QTabWidget>(this, "TabStrip1");
  const char* titulos[] = {"Ligação", "Importar Clientes", "Importar Documentos", "Importar Documentos Liquidação"};
  // The pages are tabs_[0] to tabs_[3] in the order of titulos. LigarBD and the lines below enable
  // or disable tabs_[1] to tabs_[3] by these indexes.
  for (int i = 0; i < 4; ++i) {
    tabs_[i] = new QWidget(tabStrip1_);
    tabs_[i]->setObjectName(QStringLiteral("tabs%1").arg(i));
    tabStrip1_->addTab(tabs_[i], QString::fromUtf8(titulos[i]));
  }

  // Page 0: the connection.
  {
    auto* frame1 = ui::Controlo<QGroupBox>(tabs_[0], "Frame1");
    frame1->setTitle(QStringLiteral("Dados da ligação à base de dados da PRIMAVERA"));
    auto* g = new QGridLayout(frame1);
    txtServidor_ = caixa(frame1, "txtServidor");
    txtUtilizador_ = caixa(frame1, "txtUtilizador");
    txtxBaseDados_ = caixa(frame1, "txtxBaseDados");
    txtPassword_ = caixa(frame1, "txtPassword");
    txtPassword_->setEchoMode(QLineEdit::Password);
    ui::LinhaFormulario(g, 0, etiqueta(frame1, "Label1", "Servidor:"), txtServidor_);
    ui::LinhaFormulario(g, 1, etiqueta(frame1, "Label2", "Utilizador:"), txtUtilizador_);
    ui::LinhaFormulario(g, 2, etiqueta(frame1, "Label3", "Base de Dados:"), txtxBaseDados_);
    ui::LinhaFormulario(g, 3, etiqueta(frame1, "Label4", "Password:"), txtPassword_);
    QPushButton* cmdTestar = ui::Botao(frame1, "cmdTestar", QStringLiteral("Efectuar Ligação"));
    g->addLayout(ui::LinhaBotoes({}, {cmdTestar}), 4, 0, 1, 2);
    connect(cmdTestar, &QPushButton::clicked, this, &frmImportacaoPrimavera::LigarBD);
    auto* v = new QVBoxLayout(tabs_[0]);
    v->addWidget(frame1);
    v->addStretch();
  }
  // Page 1: clients.
  {
    QWidget* t = tabs_[1];
    auto* g = new QGridLayout(t);
    chkImportarClientes_ = marca(t, "chkImportarClientes", "Importar Clientes");
    chkManterNumeracao_ = marca(t, "chkManterNumeracao", "Manter numeração PRIMAVERA (A numeração é sempre numérica)");
    txtClienteInicial_ = caixa(t, "txtClienteInicial");
    // The same first number as the default of ParametrosImportacaoPrimavera.clienteInicial.
    txtClienteInicial_->setText(QStringLiteral("00001"));
    txtPrefixo_ = caixa(t, "txtPrefixo");
    cbCampoClientes_ = ui::Controlo<QComboBox>(t, "cbCampoClientes");
    g->addWidget(chkImportarClientes_, 0, 0, 1, 2);
    g->addWidget(chkManterNumeracao_, 1, 0, 1, 2);
    ui::LinhaFormulario(g, 2, etiqueta(t, "Label5", "Cliente Inicial:"), txtClienteInicial_);
    ui::LinhaFormulario(g, 3, etiqueta(t, "Label6", "Tirar prefixo:"), txtPrefixo_);
    ui::LinhaFormulario(g, 4, etiqueta(t, "Label7", "Guardar o código antigo:"), cbCampoClientes_);
    g->setRowStretch(5, 1);
  }
  // Page 2: sales documents.
  {
    QWidget* t = tabs_[2];
    auto* g = new QGridLayout(t);
    chkImportarDocumentos_ = marca(t, "chkImportarDocumentos", "Importar Documentos");
    lstDocumentos_ = ui::Controlo<QListWidget>(t, "LstDocumentos");
    // With MultiSelection each click toggles one item, so several types are chosen without a
    // modifier key.
    lstDocumentos_->setSelectionMode(QAbstractItemView::MultiSelection);
    QLabel* l = etiqueta(t, "Label8", "Documentos a importar");
    l->setBuddy(lstDocumentos_);
    QPushButton* todos = ui::Botao(t, "Command2", QStringLiteral("Sel. Todos"));
    QPushButton* nenhum = ui::Botao(t, "Command3", QStringLiteral("Sel. Nenhum"));
    QPushButton* inverter = ui::Botao(t, "Command4", QStringLiteral("Inverter Sel."));
    g->addWidget(chkImportarDocumentos_, 0, 0, 1, 2);
    g->addWidget(l, 1, 0, 1, 2);
    g->addWidget(lstDocumentos_, 2, 0);
    auto* botoes = new QVBoxLayout;
    botoes->addWidget(todos);
    botoes->addWidget(nenhum);
    botoes->addWidget(inverter);
    botoes->addStretch();
    g->addLayout(botoes, 2, 1);
    connect(todos, &QPushButton::clicked, lstDocumentos_, &QListWidget::selectAll);
    connect(nenhum, &QPushButton::clicked, lstDocumentos_, &QListWidget::clearSelection);
    connect(inverter, &QPushButton::clicked, this, [this] {
      for (int i = 0; i < lstDocumentos_->count(); ++i)
        lstDocumentos_->item(i)->setSelected(!lstDocumentos_->item(i)->isSelected());
    });
  }
  // Page 3: settlement documents and pending amounts.
  {
    QWidget* t = tabs_[3];
    auto* g = new QGridLayout(t);
    chkDocumentosLiquidacao_ = marca(t, "chkDocumentosLiquidacao", "Importar documentos liquidação");
    lstDocLiq_ = ui::Controlo<QListWidget>(t, "LstDocLiq");
    lstDocLiq_->setSelectionMode(QAbstractItemView::MultiSelection);
    QLabel* l = etiqueta(t, "Label9", "Documentos a importar");
    l->setBuddy(lstDocLiq_);
    chkPendentes_ = marca(t, "chkPendentes", "Importar Pendentes");
    g->addWidget(chkDocumentosLiquidacao_, 0, 0);
    g->addWidget(l, 1, 0);
    g->addWidget(lstDocLiq_, 2, 0);
    g->addWidget(chkPendentes_, 3, 0);
  }
  // Pages 1 to 3 stay disabled until LigarBD succeeds, so no type can be chosen before the lists
  // come from the source.
  for (int i = 1; i < 4; ++i) tabs_[i]->setEnabled(false);

  QPushButton* command5 = ui::Botao(this, "Command5", QStringLiteral("Processar"));
  QPushButton* command1 = ui::Botao(this, "Command1", QStringLiteral("Sair"));
  connect(command5, &QPushButton::clicked, this, &frmImportacaoPrimavera::Processar);
  connect(command1, &QPushButton::clicked, this, &frmImportacaoPrimavera::Sair);
  auto* disposicao = new QVBoxLayout(this);
  disposicao->addWidget(tabStrip1_);
  disposicao->addLayout(ui::LinhaBotoes({}, {command5, command1}));
  ui::AjustarFormulario(this);
}

frmImportacaoPrimavera::~frmImportacaoPrimavera() = default;

void frmImportacaoPrimavera::Init() { Init(LigacaoBD()); }

void frmImportacaoPrimavera::Init(const clsLigacaoBD& definicoes) {
  definicoes_ = definicoes;
  // Init must run before Processar, because definicoes_ is what the workers are given in their
  // options.
  ligacao_ = AbrirLigacao(definicoes_);
  cbCampoClientes_->clear();
  cbCampoClientes_->addItems(CamposClientes(ligacao_));
  cbCampoClientes_->setCurrentIndex(0);
  tabStrip1_->setCurrentIndex(0);
}

void frmImportacaoPrimavera::LigarBD() {
  // PortaPrimavera and DriverPrimavera are read at each attempt, so a change to the settings file
  // takes effect on the next connect.
  ParametrosLigacaoPrimavera origem{txtServidor_->text(), txtxBaseDados_->text(), txtUtilizador_->text(),
                                    txtPassword_->text(),  PortaPrimavera(),       DriverPrimavera()};
  try {
    // A failure leaves primavera_, origem_ and the pages as they were; after an earlier success,
    // the old lists stay enabled.
    primavera_ = AbrirBaseDadosPrimavera(origem);
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(QStringLiteral("Ligação efectuada sem sucesso.\r\n\r\nErro:") + e.Descricao());
    return;
  }
  // origem_ is set only after a successful open, and Processar returns without a message while it
  // is empty.
  origem_ = origem;
  interacao_->Mensagem(QStringLiteral("Ligação efectuada com sucesso"));
  try {
    // If listing the types fails, the new connection and origem_ are kept, but pages 1 to 3 keep
    // their previous state.
    ActualizaDocumentos();
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(e.Descricao());
    return;
  }
  for (int i = 1; i < 4; ++i) tabs_[i]->setEnabled(true);
}

void frmImportacaoPrimavera::ActualizaDocumentos() {
  PreencherListaTipos(lstDocumentos_, ListarTiposDocumento(primavera_, Familia::Vendas));
  PreencherListaTipos(lstDocLiq_, ListarTiposDocumento(primavera_, Familia::Liquidacao));
}

QList<TipoSerie> frmImportacaoPrimavera::Seleccionados(const QListWidget* lista) {
  QList<TipoSerie> r;
  // Items are returned in list order, only those selected, whatever the order in which they were
  // clicked.
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->isSelected())
      r.append({lista->item(i)->data(kTipo).toString(), lista->item(i)->data(kSerie).toString()});
  return r;
}

void frmImportacaoPrimavera::Processar() {
  ParametrosImportacaoPrimavera p;
  p.clientes = chkImportarClientes_->isChecked();
  p.manterNumeracao = chkManterNumeracao_->isChecked();
  p.prefixo = txtPrefixo_->text();
  p.clienteInicial = txtClienteInicial_->text();
  p.campoClientes = CampoCodigoAntigo(cbCampoClientes_->currentText());
  p.documentos = chkImportarDocumentos_->isChecked();
  p.tiposDocumentos = Seleccionados(lstDocumentos_);
  p.liquidacoes = chkDocumentosLiquidacao_->isChecked();
  p.tiposLiquidacoes = Seleccionados(lstDocLiq_);
  p.pendentes = chkPendentes_->isChecked();
  // A checked box with an empty list counts as nothing. For example, "Importar Documentos" checked
  // with no type selected, and nothing else checked, ends at once with "Processamento Terminado".
  const bool algo = p.clientes || (p.documentos && !p.tiposDocumentos.isEmpty()) ||
                    (p.liquidacoes && !p.tiposLiquidacoes.isEmpty()) || p.pendentes;
  if (!algo) {
    interacao_->Mensagem(QStringLiteral("Processamento Terminado"));
    return;
  }
  if (!origem_) return;
  const ParametrosLigacaoPrimavera origem = *origem_;

  // janela becomes null if the window is destroyed during a run; the checks after each Executar
  // stop before any member of a deleted window is touched.
  QPointer<frmImportacaoPrimavera> janela(this);
  const ExecutorComProgresso::Opcoes opcoes{windowTitle(), definicoes_, interacao_.get(), true};
  // What the run would write, read on the worker: the person answers knowing it.
  auto plano = std::make_shared<PlanoImportacaoPrimavera>();
  // The plan is written through a shared pointer captured by value, so the worker's result is
  // still there when it is read below. A false return ends here without asking anything.
  if (!ExecutorComProgresso::Executar(this, opcoes, [origem, p, plano](Ligacao& ligacao, Interacao&) {
        *plano = Simular(ligacao, origem, p);
      }))
    return;
  if (!janela) return;
  // Only Sim goes on; any other answer leaves both databases untouched, since Simular changed
  // nothing.
  if (interacao_->Perguntar(plano->Resumo() + QStringLiteral("\n\nConfirma a importação?"), Botoes::SimNao) !=
      Resposta::Sim)
    return;

  auto resultado = std::make_shared<ResultadoImportacaoPrimavera>();
  // Importar gets the worker's Interacao, whose Cancelado it reads. The source parameters and the
  // choices are copies, so edits made on the form during the run do not reach it.
  const bool ok = ExecutorComProgresso::Executar(
      this, opcoes, [origem, p, resultado](Ligacao& ligacao, Interacao& interacao) {
        *resultado = Importar(ligacao, origem, interacao, p);
      });
  if (!janela || !ok) return;  // an error has been shown
  // The message depends only on whether the run was cancelled; the counts in the result are not
  // shown.
  interacao_->Mensagem(resultado->cancelado ? QStringLiteral("Operação cancelada.")
                                            : QStringLiteral("Processamento Terminado"));
}

void frmImportacaoPrimavera::Sair() {
  // Inside an MDI area, the sub-window frame is closed and deleted together with this widget, so
  // no empty frame remains.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

}  // namespace tabrivo
