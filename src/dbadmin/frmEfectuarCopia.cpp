/*
 * Backup dialog: the person picks a destination folder and any number of the server's databases,
 * and Processar passes them to EfectuarCopias through ExecutorComProgresso. Each progress line is
 * posted back to the application's thread and appended to the log, guarded by a QPointer so lines
 * that arrive after the window is gone are dropped. While a run lasts, Bloquear disables the
 * selection frame and starts the busy animation. The constructor sets only the default folder;
 * Init must run before each opening to clear the log and fill the database list.
 */
#include "dbadmin/frmEfectuarCopia.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbadmin/CopiaSeguranca.h"
#include "dbadmin/ui/AnimacaoOcupado.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/TamanhoJanela.h"
#include "foundation/ui/modOpenFile.h"

namespace tabrivo {

namespace {

// setAutoDefault(false) keeps these buttons from becoming the dialog's default, so Enter in the
// folder box presses none of them.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda) {
  auto* b = new QPushButton(legenda, pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

frmEfectuarCopia::frmEfectuarCopia(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmEfectuarCopia"));
  setWindowTitle(QStringLiteral("Cópia de Segurança"));

  auto* label8 = new QLabel(QStringLiteral("Efectuar Cópia de Segurança"), this);
  label8->setObjectName(QStringLiteral("Label8"));
  QFont titulo = label8->font();
  titulo.setBold(true);
  titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
  label8->setFont(titulo);

  frame1_ = new QFrame(this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  auto* label1 = new QLabel(QStringLiteral("Directoria"), frame1_);
  label1->setObjectName(QStringLiteral("Label1"));
  txtDirectoria_ = new QLineEdit(frame1_);
  txtDirectoria_->setObjectName(QStringLiteral("txtDirectoria"));
  label1->setBuddy(txtDirectoria_);
  auto* command1 = Botao(frame1_, "Command1", QStringLiteral("..."));
  lstBasesDados_ = new QListWidget(frame1_);
  lstBasesDados_->setObjectName(QStringLiteral("lstBasesDados"));
  // Each click toggles one item without needing Ctrl; the three selection buttons work on this
  // same state.
  lstBasesDados_->setSelectionMode(QAbstractItemView::MultiSelection);
  auto* command3 = Botao(frame1_, "Command3", QStringLiteral("Eliminar Selecção"));
  auto* command4 = Botao(frame1_, "Command4", QStringLiteral("Seleccionar Todos"));
  auto* command5 = Botao(frame1_, "Command5", QStringLiteral("Inverter"));
  auto* cmdProcessar =
      Botao(frame1_, "cmdProcessar", QStringLiteral("Efectuar Cópia da(s) Base(s) de Dados"));

  auto* grelha = new QGridLayout(frame1_);
  grelha->setContentsMargins(0, 0, 0, 0);
  grelha->addWidget(label1, 0, 0);
  grelha->addWidget(txtDirectoria_, 0, 1);
  grelha->addWidget(command1, 0, 2);
  grelha->addWidget(lstBasesDados_, 1, 0, 1, 3);
  auto* seleccao = new QHBoxLayout;
  seleccao->addWidget(command3);
  seleccao->addWidget(command4);
  seleccao->addWidget(command5);
  seleccao->addStretch();
  grelha->addLayout(seleccao, 2, 0, 1, 3);
  grelha->addWidget(cmdProcessar, 3, 0, 1, 3);

  txtLog_ = new QPlainTextEdit(this);
  txtLog_->setObjectName(QStringLiteral("txtLog"));
  txtLog_->setReadOnly(true);

  frame2_ = new AnimacaoOcupado(this);
  auto* command2 = Botao(this, "Command2", QStringLiteral("Sair"));

  auto* principal = new QVBoxLayout(this);
  principal->addWidget(label8);
  principal->addWidget(frame1_);
  principal->addWidget(txtLog_);
  auto* fundo = new QHBoxLayout;
  fundo->addWidget(frame2_);
  fundo->addStretch();
  fundo->addWidget(command2);
  principal->addLayout(fundo);
  resize(520, 560);

  connect(command1, &QPushButton::clicked, this, &frmEfectuarCopia::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(command3, &QPushButton::clicked, this, &frmEfectuarCopia::Command3_Click);
  connect(command4, &QPushButton::clicked, this, &frmEfectuarCopia::Command4_Click);
  connect(command5, &QPushButton::clicked, this, &frmEfectuarCopia::Command5_Click);
  connect(cmdProcessar, &QPushButton::clicked, this, &frmEfectuarCopia::cmdProcessar_Click);

  // Only the folder is set here; the database list stays empty until Init.
  Form_Load();
  ui::AjustarFormulario(this);
}

frmEfectuarCopia::~frmEfectuarCopia() = default;

// PastaCopiasOmissao reads the folder from FicheiroIni each time, so an opening shows a folder
// saved by an earlier successful run.
void frmEfectuarCopia::Form_Load() { txtDirectoria_->setText(PastaCopiasOmissao(FicheiroIni)); }

void frmEfectuarCopia::Init() {
  Form_Load();
  txtLog_->clear();
  lstBasesDados_->clear();
  // Nothing here catches what ListarBasesDados raises, so it goes to Init's caller, after the log
  // and list have already been cleared.
  lstBasesDados_->addItems(ListarBasesDados(LigacaoBD()));
}

void frmEfectuarCopia::Command1_Click() {
  const QString pasta = EscolherPasta(this);
  // An empty result means the chooser was cancelled; the box keeps its text.
  if (!pasta.isEmpty()) txtDirectoria_->setText(pasta);
}

void frmEfectuarCopia::Command3_Click() { lstBasesDados_->clearSelection(); }

void frmEfectuarCopia::Command4_Click() { lstBasesDados_->selectAll(); }

void frmEfectuarCopia::Command5_Click() {
  for (int i = 0; i < lstBasesDados_->count(); ++i) {
    QListWidgetItem* item = lstBasesDados_->item(i);
    // Flips each item, so selected and unselected swap in one pass.
    item->setSelected(!item->isSelected());
  }
}

void frmEfectuarCopia::cmdProcessar_Click() {
  // ErroTabrivo raised by Processar outside the worker run, such as by VerificarSeleccaoCopia, is
  // explained and shown here.
  try {
    Processar();
  } catch (const ErroTabrivo& e) {
    interacao_->Mensagem(ui::ExplicarErro(e));
  }
}

void frmEfectuarCopia::Processar() {
  ParametrosCopia parametros{LigacaoBD(), {}, txtDirectoria_->text()};
  for (int i = 0; i < lstBasesDados_->count(); ++i)
    if (lstBasesDados_->item(i)->isSelected()) parametros.basesDados << lstBasesDados_->item(i)->text();
  // Checked before Bloquear and the wait cursor, so a rejected selection throws with the window
  // still unlocked and the normal cursor.
  VerificarSeleccaoCopia(parametros.basesDados);

  Bloquear(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<frmEfectuarCopia> janela(this);
  ResultadoCopia resultado;
  QString erro;
  // Of the four values the progress callback receives, only the last one, the log line, is used.
  const bool ok = ExecutorComProgresso::Executar(
      this, {windowTitle(), std::nullopt, interacao_.get(), false},
      [&resultado, &parametros, janela](Ligacao&, Interacao& interacao) {
        resultado = EfectuarCopias(parametros, interacao,
                                   [janela](const QString&, bool, const QString&, const QString& linha) {
                                     // The callback runs during the worker run, so it does not
                                     // write to txtLog_ directly. invokeMethod with
                                     // QueuedConnection queues the lambda to qApp's thread. There
                                     // the QPointer copy is checked, and the line is skipped if
                                     // the dialog was destroyed meanwhile.
                                     QMetaObject::invokeMethod(
                                         qApp,
                                         [janela, linha] {
                                           if (janela) janela->AcrescentarLog(linha);
                                         },
                                         Qt::QueuedConnection);
                                   });
      },
      &erro);
  QApplication::restoreOverrideCursor();
  // If the dialog was destroyed during the run, this returns before Bloquear(false) or any other
  // member use.
  if (!janela) return;
  Bloquear(false);
  // On failure the lines already logged stay in place, and the folder is not saved.
  if (!ok) {
    interacao_->Mensagem(erro);
    return;
  }
  // The folder used is the one offered next time.
  if (resultado.copiadas > 0 && parametros.pastaDestino != PastaCopiasOmissao(FicheiroIni))
    EscreverIni(FicheiroIni, QStringLiteral("COPIAS"), QStringLiteral("Caminho"), parametros.pastaDestino,
                interacao_.get());
  // MensagemFimCopia summarises resultado. The produced files follow it one per line, only when
  // there are any.
  QString mensagem = MensagemFimCopia(resultado);
  if (!resultado.ficheiros.isEmpty())
    mensagem += QStringLiteral("\n\nFicheiro(s) de cópia:\n") + resultado.ficheiros.join(QLatin1Char('\n'));
  interacao_->Mensagem(mensagem);
}

void frmEfectuarCopia::Bloquear(bool bloquear) {
  // Only frame1_ (folder, list, selection and start buttons) is disabled. The log and the Sair
  // button stay usable during a run.
  frame1_->setEnabled(!bloquear);
  if (bloquear)
    frame2_->IniciarTimer();
  else
    frame2_->TerminarTimer();
}

void frmEfectuarCopia::AcrescentarLog(const QString& texto) {
  // Moving to the end before inserting puts each line after the earlier ones even if the person
  // clicked elsewhere in the log. Moving again afterwards keeps the newest text in view. No
  // newline is added: line breaks are whatever the callback passed.
  txtLog_->moveCursor(QTextCursor::End);
  txtLog_->insertPlainText(texto);
  txtLog_->moveCursor(QTextCursor::End);
}

}  // namespace tabrivo
