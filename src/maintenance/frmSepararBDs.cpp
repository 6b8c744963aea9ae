/*
 * Gathers the parameters for splitting a database: the new database name, the destination folder,
 * the selected managers, the two option boxes and the split basis. Init opens a connection, fills
 * the manager list, shows the source folder and proposes a name. Simular and Confirmar both go
 * through Correr. Correr reads the controls through Parametros at that moment and runs
 * separar::SepararClientes on an ExecutorComProgresso worker, which writes into a shared
 * ResultadoSeparar. A simulation is rendered as text in txtSimulacao. A real run clears that text
 * and proposes a fresh name once the result is marked finished.
 */
#include "maintenance/frmSepararBDs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/modOpenFile.h"
#include "foundation/ui/TamanhoJanela.h"
#include "maintenance/SepararClientes.h"

namespace tabrivo {

// interacao_ wraps the given pointer. Its get() is what the worker receives in Correr.
frmSepararBDs::frmSepararBDs(Interacao* interacao, QWidget* pai) : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmSepararBDs"));
  setWindowTitle(QStringLiteral("Separação de documentos"));
  auto* grelha = new QGridLayout(this);

  QLabel* label1 = ui::Etiqueta(
      this, "Label1",
      QStringLiteral("Este utilitário permite a separação das bases de dados com base no gestor do cliente, criando "
                     "uma base de dados com os clientes afectos a um determinado Gestor e retirando-os da base de "
                     "dados original."));
  label1->setWordWrap(true);
  grelha->addWidget(label1, 0, 0, 1, 3);

  auto* frame2 = ui::Controlo<QGroupBox>(this, "Frame2");
  frame2->setTitle(QStringLiteral("Opções"));
  auto* opcoes = new QVBoxLayout(frame2);
  chkSepDocumentos_ = ui::Controlo<QCheckBox>(frame2, "chkSepDocumentos");
  chkSepDocumentos_->setText(QStringLiteral("Efectuar Separação documentos"));
  // Both kinds of separation are on by default.
  chkSepDocumentos_->setChecked(true);
  chkSepInformacao_ = ui::Controlo<QCheckBox>(frame2, "chkSepInformacao");
  chkSepInformacao_->setText(QStringLiteral("Efectuar Separação de Informação"));
  chkSepInformacao_->setChecked(true);
  optGestor_ = ui::Controlo<QRadioButton>(frame2, "OptTipoSeparacao_0");
  optGestor_->setText(QStringLiteral("Separação baseada no Gestor do Cliente"));
  // The two radio buttons share the parent frame2, so Qt makes them mutually exclusive and exactly
  // one is on. Parametros reads only optGestor_.
  optGestor_->setChecked(true);
  optResponsavel_ = ui::Controlo<QRadioButton>(frame2, "OptTipoSeparacao_1");
  optResponsavel_->setText(QStringLiteral("Separação baseada no Responsável do Processo"));
  for (QWidget* w : std::initializer_list<QWidget*>{chkSepDocumentos_, chkSepInformacao_, optGestor_, optResponsavel_})
    opcoes->addWidget(w);
  grelha->addWidget(frame2, 1, 0, 1, 3);

  txtNome_ = ui::Controlo<QLineEdit>(this, "txtNome");
  ui::LinhaFormulario(grelha, 2, ui::Etiqueta(this, "Label3", QStringLiteral("Nova base de dados (ex. tabrivomy2):")),
                      txtNome_, 2);
  txtCaminhoDestino_ = ui::Controlo<QLineEdit>(this, "txtCaminhoDestino");
  ui::LinhaFormulario(grelha, 3, ui::Etiqueta(this, "Label4", QStringLiteral("Directoria de documentos (Destino):")),
                      txtCaminhoDestino_);
  // The "..." button sits in column 2 of row 3, beside the destination field, and fills that field
  // through Command2_Click.
  QPushButton* command2 = ui::Botao(this, "Command2", QStringLiteral("..."));
  grelha->addWidget(command2, 3, 2);
  lblCaminho_ = ui::Controlo<QLabel>(this, "lblCaminho");
  ui::LinhaFormulario(grelha, 4,
                      ui::Etiqueta(this, "Label5", QStringLiteral("Directoria de documentos (original):")),
                      lblCaminho_, 2);

  auto* frame1 = ui::Controlo<QGroupBox>(this, "Frame1");
  frame1->setTitle(QStringLiteral("Responsáveis a extrair:"));
  auto* lista = new QVBoxLayout(frame1);
  lstResponsaveis_ = ui::Controlo<QListWidget>(frame1, "lstResponsaveis");
  // MultiSelection lets several managers be toggled on independently.
  lstResponsaveis_->setSelectionMode(QAbstractItemView::MultiSelection);
  lista->addWidget(lstResponsaveis_);
  grelha->addWidget(frame1, 5, 0, 1, 3);

  txtSimulacao_ = ui::Controlo<QPlainTextEdit>(this, "txtSimulacao");
  txtSimulacao_->setReadOnly(true);
  // The height cap leaves the remaining height to the manager list.
  txtSimulacao_->setMaximumHeight(140);
  grelha->addWidget(txtSimulacao_, 6, 0, 1, 3);

  QPushButton* simular = ui::Botao(this, "cmdSimular", QStringLiteral("Simular"));
  QPushButton* command3 = ui::Botao(this, "Command3", QStringLiteral("Confirmar"));
  QPushButton* command1 = ui::Botao(this, "Command1", QStringLiteral("Sair"));
  grelha->addLayout(ui::LinhaBotoes({simular}, {command3, command1}), 7, 0, 1, 3);
  resize(560, 560);
  ui::AjustarFormulario(this);

  connect(command2, &QPushButton::clicked, this, &frmSepararBDs::Command2_Click);
  connect(command3, &QPushButton::clicked, this, &frmSepararBDs::Command3_Click);
  connect(simular, &QPushButton::clicked, this, &frmSepararBDs::cmdSimular_Click);
  // Sair rejects the dialog.
  connect(command1, &QPushButton::clicked, this, &QDialog::reject);
}

frmSepararBDs::~frmSepararBDs() = default;

void frmSepararBDs::Init() {
  // The same settings give the connection, the source folder and the proposed name. Parametros
  // reads them again later.
  const clsLigacaoBD& d = LigacaoBD();
  ligacao_ = AbrirLigacao(d);
  lstResponsaveis_->clear();
  // Each entry shows the name followed by "-"; the name itself is kept whole.
  for (const QString& g : separar::ListarGestores(ligacao_)) {
    auto* item = new QListWidgetItem(g + QLatin1Char('-'), lstResponsaveis_);
    // Parametros takes the name from UserRole, so the trailing "-" of the displayed text never
    // reaches the split.
    item->setData(Qt::UserRole, g);
  }
  // The label text is more than a display: Parametros passes it on as caminhoOriginal. For a
  // central path X the label reads X\documentos\pendentes.
  lblCaminho_->setText(d.CaminhoCentral() + QStringLiteral("\\documentos\\pendentes"));
  txtNome_->setText(separar::ProporNomeBaseDados(d));
}

void frmSepararBDs::Command2_Click() { txtCaminhoDestino_->setText(EscolherPasta(this)); }

// Every value is read from the controls at call time. Texts are trimmed, and only selected
// managers are included. raizDocumentos is derived from the central path independently of the
// label.
separar::ParametrosSeparar frmSepararBDs::Parametros() const {
  separar::ParametrosSeparar p;
  p.definicoes = LigacaoBD();
  p.bdNova = txtNome_->text().trimmed();
  p.pastaDestino = txtCaminhoDestino_->text().trimmed();
  for (int i = 0; i < lstResponsaveis_->count(); ++i)
    if (lstResponsaveis_->item(i)->isSelected()) p.gestores << lstResponsaveis_->item(i)->data(Qt::UserRole).toString();
  p.separarInformacao = chkSepInformacao_->isChecked();
  p.separarDocumentos = chkSepDocumentos_->isChecked();
  // Because the radio buttons are exclusive, optGestor_ being unchecked means the split goes by
  // the person responsible for the process.
  p.porResponsavelProcesso = !optGestor_->isChecked();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(p.definicoes.CaminhoCentral());
  p.caminhoOriginal = lblCaminho_->text();
  return p;
}

void frmSepararBDs::Command3_Click() { Correr(false); }
void frmSepararBDs::cmdSimular_Click() { Correr(true); }

void frmSepararBDs::Correr(bool simular) {
  separar::ParametrosSeparar p = Parametros();
  p.simular = simular;
  // The result is shared between the Trabalho copy and this frame, so it stays alive until the
  // form reads it after Executar returns.
  auto resultado = std::make_shared<separar::ResultadoSeparar>();
  Trabalho trabalho = [p, resultado](Ligacao& ligacao, Interacao& interacao) {
    SistemaFicheiros fs;
    *resultado = separar::SepararClientes(ligacao, fs, interacao, p);
  };
  // A null janela after the run means the dialog was destroyed while the progress dialog was open.
  QPointer<frmSepararBDs> janela(this);
  const bool ok = ExecutorComProgresso::Executar(this, {windowTitle(), p.definicoes, interacao_.get(), true}, trabalho);
  if (!janela || !ok) return;  // an error has been shown with its description
  // After a real run the old simulation text no longer holds, so it is cleared. A new name is
  // proposed only when the result is marked finished; otherwise the typed name stays, so
  // confirming again targets the same database.
  if (!simular) {
    txtSimulacao_->clear();
    if (resultado->terminado) txtNome_->setText(separar::ProporNomeBaseDados(p.definicoes));
    return;
  }
  // When the simulation was abandoned, the previous text is left as it was.
  if (resultado->desistiu) return;
  QStringList linhas;
  // Per-table counts are listed only when the information split is on. The client count and the
  // folder lines are always listed.
  if (p.separarInformacao) {
    linhas << QStringLiteral("Tabela\tNova\tFica");
    for (const separar::ContagemTabela& t : resultado->tabelas)
      linhas << QStringLiteral("%1\t%2\t%3").arg(t.tabela).arg(t.novas).arg(t.ficam);
  }
  linhas << QStringLiteral("Clientes: %1").arg(resultado->clientes);
  // An invalid name is checked first, then an existing destination. Only a folder that passes both
  // is shown as a move from origem to destino.
  for (const separar::PastaPrevista& f : resultado->pastas)
    linhas << (f.nomeInvalido   ? QStringLiteral("Pasta com nome inválido: %1").arg(f.origem)
               : f.destinoExiste ? QStringLiteral("Destino já existe (não é movida): %1").arg(f.destino)
                                 : QStringLiteral("Pasta: %1 -> %2").arg(f.origem, f.destino));
  txtSimulacao_->setPlainText(linhas.join(QLatin1Char('\n')));
}

}  // namespace tabrivo
