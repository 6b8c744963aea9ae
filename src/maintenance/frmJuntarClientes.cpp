/*
 * A widget that merges clients and processes from another database into the current one. Init
 * opens the main connection, fills the origin-database and field combos with no origin chosen, and
 * shows the current highest client code. Choosing an origin opens a second connection, origem_,
 * and lists its managers for multiple selection. Correr checks the folders and controls, builds
 * ParametrosJuntarClientes and runs JuntarClientes on a worker, either as a simulation or for
 * real. The latest log line reaches lblMsg_ through EtiquetaNaJanela, and a finished real run
 * refreshes the numbering.
 */
#include "maintenance/frmJuntarClientes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/Formulario.h"
#include "foundation/ui/PreencherWidgets.h"
#include "foundation/ui/Previsao.h"
#include "foundation/ui/TamanhoJanela.h"
#include "foundation/ui/modOpenFile.h"
#include "maintenance/JuntarClientes.h"

namespace tabrivo {

using namespace juntarclientes;

namespace {

// The default field name given to PreencherComboCampos for both field combos.
const QString kCampoOmissao = QStringLiteral("campo6");

// A client number written with as many digits as the office's codes have (more when it
// needs them; none added with zero digits).
QString FormatarNumero(qint64 numero, int digitos) {
  // Worked examples: 42 with 5 digits gives "00042", 123456 with 3 gives "123456", and a negative
  // digit count pads nothing.
  return QString::number(numero).rightJustified(qMax(0, digitos), QLatin1Char('0'));
}

// The first number typed: whole and not negative.
bool NumeroValido(const QString& texto, qint64* numero = nullptr) {
  // At most 18 digits, so toLongLong always fits in qint64. Signs, decimals and inner spaces fail
  // the match.
  static const QRegularExpression kDigitos(QStringLiteral("^[0-9]{1,18}$"));
  const QString t = texto.trimmed();
  if (!kDigitos.match(t).hasMatch()) return false;
  // The number is written only when the text is valid; otherwise *numero keeps its value.
  if (numero) *numero = t.toLongLong();
  return true;
}

// The preview as the command line's --simular prints it.
ui::Previsao PrevisaoJuncao(const ResultadoJuntarClientes& r) {
  ui::Previsao p;
  p.resumo = QStringLiteral("Clientes a juntar: %1\nProcessos a juntar: %2\nPastas a copiar: %3")
                 .arg(r.clientes)
                 .arg(r.processos)
                 .arg(r.pastas.size());
  // One row per table, with the number of its lines.
  for (const ContagemTabela& t : r.tabelas) p.linhas.emplace_back(t.tabela, t.linhas);
  for (const PastaCopiada& f : r.pastas) p.pastas << QStringLiteral("%1 -> %2").arg(f.origem, f.destino);
  if (!r.juncaoEncontrada.isEmpty()) p.avisos << r.juncaoEncontrada;
  // At most 20 processes are named, with an ellipsis after them. Example: 25 processes give the
  // count 25, the first 20 codes and ", …".
  if (!r.processosSemCliente.isEmpty())
    p.avisos << QStringLiteral("Processos que ficam por juntar, porque o cliente não é juntado (%1): %2")
                    .arg(r.processosSemCliente.size())
                    .arg(r.processosSemCliente.mid(0, 20).join(QStringLiteral(", ")) +
                         (r.processosSemCliente.size() > 20 ? QStringLiteral(", …") : QString()));
  return p;
}

// The run log's lines, written on the worker, shown in the label on the window's thread: the
// latest line each time the window gets to it, however fast the run writes them.
EtiquetaLogFn EtiquetaNaJanela(QLabel* etiqueta) {
  // The mutex guards linha and agendada. The shared_ptr keeps this state alive for as long as the
  // log function or any queued call holds it.
  struct Pendente {
    QMutex mutex;
    QString linha;
    bool agendada = false;
    QPointer<QLabel> etiqueta;
  };
  auto pendente = std::make_shared<Pendente>();
  pendente->etiqueta = etiqueta;
  // This function is called from the worker; it only stores the line and, at most once per pending
  // update, queues a call to the GUI thread.
  return [pendente](const QString& linha) {
    {
      QMutexLocker trinco(&pendente->mutex);
      pendente->linha = linha;
      // If an update is already queued, only the stored line is replaced, and that call will show
      // the newest one. Example: three lines written before the GUI thread runs lead to a single
      // setText with the third.
      if (pendente->agendada) return;
      pendente->agendada = true;
    }
    // Queued on the application object, so the lambda runs in the main thread's event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pendente] {
          QString linha;
          {
            QMutexLocker trinco(&pendente->mutex);
            linha = pendente->linha;
            // agendada is cleared under the lock before setText, so a line written after this read
            // queues a fresh call rather than being lost.
            pendente->agendada = false;
          }
          // The QPointer is null once the label is destroyed, so a late call changes nothing.
          if (pendente->etiqueta) pendente->etiqueta->setText(linha);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace

frmJuntarClientes::frmJuntarClientes(Interacao* interacao, QWidget* pai)
    : QWidget(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmJuntarClientes"));
  setWindowTitle(QStringLiteral("Juntar Clientes e Processos de outra Base de Dados"));

  auto* disposicao = new QVBoxLayout(this);
  QLabel* aviso = ui::Etiqueta(this, "Label2",
                               QStringLiteral("Antes de efectuar a junção deve fazer a reposição da cópia de "
                                              "segurança  da outra empresa, com um nome alternativo."));
  aviso->setWordWrap(true);
  disposicao->addWidget(aviso);

  // The origin: the database and the two folders.
  auto* frame1 = ui::Controlo<QGroupBox>(this, "Frame1");
  frame1->setTitle(QStringLiteral("Origem"));
  auto* origem = new QGridLayout(frame1);
  cbOrigem_ = ui::Controlo<QComboBox>(frame1, "cbOrigem");
  ui::LinhaFormulario(origem, 0, ui::Etiqueta(frame1, "Label1", QStringLiteral("Base de Dados de Origem:")),
                      cbOrigem_, 2);
  txtPastaDocumentos_ = ui::Controlo<QLineEdit>(frame1, "txtPastaDocumentos");
  ui::LinhaFormulario(origem, 1,
                      ui::Etiqueta(frame1, "Label3", QStringLiteral("Pasta de Documentos a Copiar:")),
                      txtPastaDocumentos_);
  QPushButton* command1 = ui::Botao(frame1, "Command1", QStringLiteral("..."));
  origem->addWidget(command1, 1, 2);
  txtPastaTemporaria_ = ui::Controlo<QLineEdit>(frame1, "txtPastaTemporaria");
  ui::LinhaFormulario(origem, 2, ui::Etiqueta(frame1, "Label8", QStringLiteral("Pasta Temporaria Destino:")),
                      txtPastaTemporaria_);
  QPushButton* command4 = ui::Botao(frame1, "Command4", QStringLiteral("..."));
  origem->addWidget(command4, 2, 2);
  // The browse buttons stay narrow beside their line edits.
  for (QPushButton* b : {command1, command4}) b->setMaximumWidth(40);
  // A whole path shows without scrolling.
  for (QLineEdit* e : {txtPastaDocumentos_, txtPastaTemporaria_})
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 48);
  // Kept for its name; nothing writes it, so it takes no room.
  ui::Etiqueta(frame1, "lblBaseDadosOrigem", QString())->setVisible(false);
  origem->setColumnStretch(1, 1);
  disposicao->addWidget(frame1);

  // The origin's managers.
  auto* frame2 = ui::Controlo<QGroupBox>(this, "Frame2");
  frame2->setTitle(QStringLiteral("Responsáveis"));
  auto* responsaveis = new QHBoxLayout(frame2);
  lstResponsaveis_ = ui::Controlo<QListWidget>(frame2, "lstResponsaveis");
  // In MultiSelection each click toggles an item without clearing the others.
  lstResponsaveis_->setSelectionMode(QAbstractItemView::MultiSelection);
  // The list always shows at least six lines.
  lstResponsaveis_->setMinimumHeight(6 * lstResponsaveis_->fontMetrics().lineSpacing());
  responsaveis->addWidget(lstResponsaveis_, 1);
  auto* escolha = new QVBoxLayout;
  QPushButton* command5 = ui::Botao(frame2, "Command5", QStringLiteral("Todos"));
  QPushButton* command6 = ui::Botao(frame2, "Command6", QStringLiteral("Nenhum"));
  escolha->addWidget(command5);
  escolha->addWidget(command6);
  escolha->addStretch();
  responsaveis->addLayout(escolha);
  disposicao->addWidget(frame2, 1);

  // The new numbers and where the old codes are kept.
  auto* frame3 = ui::Controlo<QGroupBox>(this, "Frame3");
  frame3->setTitle(QStringLiteral("Numeração"));
  auto* numeracao = new QGridLayout(frame3);
  // The "0" is only a placeholder until MostrarNumeracao fills in the real value.
  lblNumero_ = ui::Etiqueta(frame3, "lblNumero", QStringLiteral("0"));
  lblNumero_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ui::LinhaFormulario(numeracao, 0, ui::Etiqueta(frame3, "Label4", QStringLiteral("Número último cliente:")),
                      lblNumero_);
  txtPrimeiroCliente_ = ui::Controlo<QLineEdit>(frame3, "txtPrimeiroCliente");
  txtPrimeiroCliente_->setText(QStringLiteral("0"));
  ui::LinhaFormulario(numeracao, 1,
                      ui::Etiqueta(frame3, "Label5", QStringLiteral("Número primeiro cliente:")),
                      txtPrimeiroCliente_);
  cbCampoClientes_ = ui::Controlo<QComboBox>(frame3, "cbCampoClientes");
  ui::LinhaFormulario(
      numeracao, 2,
      ui::Etiqueta(frame3, "Label7", QStringLiteral("Guardar o codigo antigo no campo (Clientes):")),
      cbCampoClientes_);
  cbCampoProcessos_ = ui::Controlo<QComboBox>(frame3, "cbCampoProcessos");
  ui::LinhaFormulario(
      numeracao, 3,
      ui::Etiqueta(frame3, "Label6", QStringLiteral("Guardar o codigo antigo no campo (Processos):")),
      cbCampoProcessos_);
  numeracao->setColumnStretch(1, 1);
  disposicao->addWidget(frame3);

  // The run log's latest line.
  auto* frame4 = ui::Controlo<QGroupBox>(this, "Frame4");
  auto* mensagem = new QVBoxLayout(frame4);
  lblMsg_ = ui::Etiqueta(frame4, "lblMsg", QString());
  // Log lines are shown literally, never interpreted as rich text.
  lblMsg_->setTextFormat(Qt::PlainText);
  lblMsg_->setWordWrap(true);
  lblMsg_->setMinimumHeight(2 * lblMsg_->fontMetrics().lineSpacing());
  mensagem->addWidget(lblMsg_);
  disposicao->addWidget(frame4);

  QPushButton* simular = ui::Botao(this, "cmdSimular", QStringLiteral("Simular"));
  QPushButton* command3 = ui::Botao(this, "Command3", QStringLiteral("Processar"));
  QPushButton* command2 = ui::Botao(this, "Command2", QStringLiteral("Sair"));
  disposicao->addLayout(ui::LinhaBotoes({simular}, {command3, command2}));
  ui::AjustarFormulario(this);

  // Every change of the selected origin, user-made or programmatic, reopens the origin and refills
  // the managers.
  connect(cbOrigem_, &QComboBox::currentIndexChanged, this, &frmJuntarClientes::AlteraBDOrigem);
  connect(command1, &QPushButton::clicked, this, &frmJuntarClientes::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &frmJuntarClientes::Command2_Click);
  connect(command3, &QPushButton::clicked, this, &frmJuntarClientes::Command3_Click);
  connect(command4, &QPushButton::clicked, this, &frmJuntarClientes::Command4_Click);
  connect(command5, &QPushButton::clicked, this, &frmJuntarClientes::Command5_Click);
  connect(command6, &QPushButton::clicked, this, &frmJuntarClientes::Command6_Click);
  connect(simular, &QPushButton::clicked, this, &frmJuntarClientes::cmdSimular_Click);
}

frmJuntarClientes::~frmJuntarClientes() = default;

void frmJuntarClientes::Init() {
  ligacao_ = AbrirLigacao(LigacaoBD());
  {
    // No database is chosen yet: filling the combo opens none.
    const QSignalBlocker bloqueio(cbOrigem_);
    PreencherComboBasesDados(ligacao_, *cbOrigem_);
    // With index -1 nothing is selected, so AlteraBDOrigem returns early until the user chooses.
    cbOrigem_->setCurrentIndex(-1);
  }
  // Any origin connection from an earlier Init is dropped.
  origem_ = Ligacao();
  lstResponsaveis_->clear();

  MostrarNumeracao();
  PreencherComboCampos(ligacao_, *cbCampoClientes_, QStringLiteral("clientes"), kCampoOmissao);
  PreencherComboCampos(ligacao_, *cbCampoProcessos_, QStringLiteral("processos"), kCampoOmissao);
}

void frmJuntarClientes::MostrarNumeracao() {
  // The office's configured width for client codes.
  const int digitos =
      ObterTotal(ligacao_, QStringLiteral("DigitosCodCliente"), QStringLiteral("configescritorio")).toInt();
  // The highest of the numeric client codes: the next client's number follows it.
  const qint64 maximo = ObterTotal(ligacao_, QStringLiteral("max(cast(codcliente as unsigned))"),
                                   QStringLiteral("clientes"), QStringLiteral("codcliente regexp '^[0-9]+$'"))
                            .toLongLong();
  // Example: highest code 41 with 4 digits shows "0041" and suggests "0042". With no numeric codes
  // the value reads as 0, giving "0000" and "0001".
  lblNumero_->setText(FormatarNumero(maximo, digitos));
  txtPrimeiroCliente_->setText(FormatarNumero(maximo + 1, digitos));
}

void frmJuntarClientes::AlteraBDOrigem() {
  // The connection and list are cleared first, so a failed open leaves neither the earlier
  // origin's connection nor its managers.
  origem_ = Ligacao();
  lstResponsaveis_->clear();
  // This also catches the -1 index set by Init.
  if (cbOrigem_->currentIndex() < 0 || cbOrigem_->currentText().isEmpty()) return;
  QStringList gestores;
  try {
    // The main installation's settings are reused, but with the chosen database name.
    origem_ = AbrirLigacao(LigacaoBD(), cbOrigem_->currentText());
    gestores = ListarGestoresOrigem(origem_);
  } catch (const ErroTabrivo&) {
    return;  // not an installation of the product (or gone): nothing to choose from
  }
  // Each entry shows the name followed by "-"; the name itself is kept whole.
  for (const QString& g : gestores) {
    auto* item = new QListWidgetItem(g + QLatin1Char('-'), lstResponsaveis_);
    // Parametros reads this role, so the trailing "-" never reaches the engine.
    item->setData(Qt::UserRole, g);
  }
}

int frmJuntarClientes::ContaResponsaveisSeleccionados() const {
  int n = 0;
  for (int i = 0; i < lstResponsaveis_->count(); ++i) n += lstResponsaveis_->item(i)->isSelected() ? 1 : 0;
  return n;
}

void frmJuntarClientes::Command1_Click() { txtPastaDocumentos_->setText(EscolherPasta(this)); }
void frmJuntarClientes::Command4_Click() { txtPastaTemporaria_->setText(EscolherPasta(this)); }

void frmJuntarClientes::Command5_Click() {
  for (int i = 0; i < lstResponsaveis_->count(); ++i) lstResponsaveis_->item(i)->setSelected(true);
}

void frmJuntarClientes::Command6_Click() {
  for (int i = 0; i < lstResponsaveis_->count(); ++i) lstResponsaveis_->item(i)->setSelected(false);
}

void frmJuntarClientes::Command2_Click() {
  // Inside the frame the window lives in a sub-window: that is what goes.
  QWidget* alvo = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  alvo->setAttribute(Qt::WA_DeleteOnClose);
  alvo->close();
}

ParametrosJuntarClientes frmJuntarClientes::Parametros() const {
  ParametrosJuntarClientes p;
  // The settings are read afresh each time Parametros is called.
  p.definicoes = LigacaoBD();
  p.bdOrigem = cbOrigem_->currentText();
  for (int i = 0; i < lstResponsaveis_->count(); ++i)
    if (lstResponsaveis_->item(i)->isSelected())
      p.gestores << lstResponsaveis_->item(i)->data(Qt::UserRole).toString();
  p.pastaDocumentos = txtPastaDocumentos_->text().trimmed();
  p.pastaTemporaria = txtPastaTemporaria_->text().trimmed();
  p.raizDocumentos = SistemaFicheiros::RaizDocumentos(p.definicoes.CaminhoCentral());
  // The return is ignored: with invalid text primeiroCliente keeps its default. Correr checks the
  // number through VerificarControlos before calling this.
  NumeroValido(txtPrimeiroCliente_->text(), &p.primeiroCliente);
  // Index 0 is not passed as a field; the fields keep their defaults.
  if (cbCampoClientes_->currentIndex() > 0) p.campoClientes = cbCampoClientes_->currentText();
  if (cbCampoProcessos_->currentIndex() > 0) p.campoProcessos = cbCampoProcessos_->currentText();
  return p;
}

void frmJuntarClientes::Command3_Click() { Correr(false); }
void frmJuntarClientes::cmdSimular_Click() { Correr(true); }

// The number is checked before the managers, and an empty string means both checks passed.
QString frmJuntarClientes::VerificarControlos() const {
  if (!NumeroValido(txtPrimeiroCliente_->text())) return kPrimeiroNaoNumerico;
  if (ContaResponsaveisSeleccionados() == 0) return kSemResponsaveis;
  return QString();
}

void frmJuntarClientes::Correr(bool simular) {
  // The folders first, before anything else is looked at.
  if (txtPastaDocumentos_->text().trimmed().isEmpty()) {
    interacao_->Mensagem(kSemPastaDocumentos, QString(), Icone::Informacao);
    return;
  }
  if (txtPastaTemporaria_->text().trimmed().isEmpty()) {
    interacao_->Mensagem(kSemPastaTemporaria, QString(), Icone::Informacao);
    return;
  }
  // What is typed or chosen wrong is said here, without a progress dialog behind it.
  if (const QString erro = VerificarControlos(); !erro.isEmpty()) {
    interacao_->Mensagem(erro, QString(), Icone::Informacao);
    // On a real run the closing message follows the error as well.
    if (!simular) interacao_->Mensagem(kTerminado, QString(), Icone::Informacao);
    return;
  }

  ParametrosJuntarClientes p = Parametros();
  p.simular = simular;
  // The previous run's last line is cleared before the new run starts writing.
  lblMsg_->clear();
  p.etiquetaLog = EtiquetaNaJanela(lblMsg_);
  auto resultado = std::make_shared<ResultadoJuntarClientes>();
  // p is captured by value, log function included, so the worker never reads the controls.
  Trabalho trabalho = [p, resultado](Ligacao& ligacao, Interacao& interacao) {
    SistemaFicheiros fs;
    *resultado = JuntarClientes(ligacao, fs, interacao, p);
  };
  QPointer<frmJuntarClientes> janela(this);
  const bool ok =
      ExecutorComProgresso::Executar(this, {windowTitle(), p.definicoes, interacao_.get(), true}, trabalho);
  if (!janela || !ok) return;  // an error has been shown with its description

  if (simular) {
    // The preview is skipped when the engine reports that it gave up.
    if (!resultado->desistiu)
      interacao_->Mensagem(ui::TextoPrevisao(PrevisaoJuncao(*resultado)), windowTitle(), Icone::Informacao);
    return;
  }
  // A run stopped on request has said so and how to continue: it did not end.
  if (resultado->cancelado) return;
  // Only a finished run refreshes the numbering. A query failure there is swallowed so that the
  // closing message still appears.
  if (resultado->terminado) {
    // The merged clients now hold the highest codes: the next merge starts after them.
    try {
      MostrarNumeracao();
    } catch (const ErroTabrivo&) {
    }
  }
  // Shown after every real run that was not cancelled, finished or not.
  interacao_->Mensagem(kTerminado, QString(), Icone::Informacao);
}

}  // namespace tabrivo
