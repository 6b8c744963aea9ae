/*
 * Restore dialog: the person types a database name and picks a dump file, and Processar passes
 * both, with the configured connection, to ReporCopiaSeguranca through ExecutorComProgresso. While
 * it runs, the input frame is disabled and the busy animation turns. Afterwards a single message
 * reports the outcome, with an error icon when erro was filled. done empties both boxes whenever
 * the dialog closes.
 */
#include "dbadmin/frmReporCopia.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbadmin/ReposicaoCopia.h"
#include "dbadmin/ui/AnimacaoOcupado.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/TamanhoJanela.h"
#include "foundation/ui/modOpenFile.h"

namespace tabrivo {

frmReporCopia::frmReporCopia(Interacao* interacao, QWidget* pai) : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmReporCopia"));
  setWindowTitle(QStringLiteral("Reposição de Base de Dados"));

  auto* label8 = new QLabel(QStringLiteral("Reposição de Base de Dados "), this);
  label8->setObjectName(QStringLiteral("Label8"));
  QFont titulo = label8->font();
  titulo.setBold(true);
  titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
  label8->setFont(titulo);

  frame3_ = new QFrame(this);
  frame3_->setObjectName(QStringLiteral("Frame3"));
  auto* label6 = new QLabel(QStringLiteral("Base de Dados"), frame3_);
  label6->setObjectName(QStringLiteral("Label6"));
  txtBasedados_ = new QLineEdit(frame3_);
  txtBasedados_->setObjectName(QStringLiteral("txtBasedados"));
  label6->setBuddy(txtBasedados_);
  auto* label1 = new QLabel(QStringLiteral("Ficheiro de backup"), frame3_);
  label1->setObjectName(QStringLiteral("Label1"));
  txtBackup_ = new QLineEdit(frame3_);
  txtBackup_->setObjectName(QStringLiteral("txtBackup"));
  // Wide enough to show a long file path.
  txtBackup_->setMinimumWidth(300);
  label1->setBuddy(txtBackup_);
  auto* cmdbackup = new QPushButton(QStringLiteral("..."), frame3_);
  cmdbackup->setObjectName(QStringLiteral("cmdbackup"));
  cmdbackup->setAutoDefault(false);
  auto* cmdProcessar = new QPushButton(QStringLiteral("Restaurar a Base de Dados"), frame3_);
  cmdProcessar->setObjectName(QStringLiteral("cmdProcessar"));
  // Neither button is auto-default, so Enter in a box does not open the chooser or start a
  // restore.
  cmdProcessar->setAutoDefault(false);

  auto* grelha = new QGridLayout(frame3_);
  grelha->setContentsMargins(0, 0, 0, 0);
  grelha->addWidget(label6, 0, 0);
  grelha->addWidget(txtBasedados_, 0, 1, 1, 2);
  grelha->addWidget(label1, 1, 0);
  grelha->addWidget(txtBackup_, 1, 1);
  grelha->addWidget(cmdbackup, 1, 2);
  grelha->addWidget(cmdProcessar, 2, 0, 1, 3);

  frame2_ = new AnimacaoOcupado(this);
  auto* command2 = new QPushButton(QStringLiteral("Sair"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  command2->setAutoDefault(false);

  auto* principal = new QVBoxLayout(this);
  principal->addWidget(label8);
  principal->addWidget(frame3_);
  auto* fundo = new QHBoxLayout;
  fundo->addWidget(frame2_);
  fundo->addStretch();
  fundo->addWidget(command2);
  principal->addLayout(fundo);

  connect(cmdbackup, &QPushButton::clicked, this, &frmReporCopia::cmdbackup_Click);
  connect(cmdProcessar, &QPushButton::clicked, this, &frmReporCopia::Processar);
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);
  ui::AjustarFormulario(this);
}

frmReporCopia::~frmReporCopia() = default;

// Accept, reject, the Sair button and closing the window all end in done, so every way out clears
// both boxes before the dialog closes.
void frmReporCopia::done(int resultado) {
  txtBasedados_->clear();
  txtBackup_->clear();
  QDialog::done(resultado);
}

void frmReporCopia::cmdbackup_Click() {
  const QString ficheiro = DialogoFicheiro(QString(), QStringLiteral("All files (*.*)"), 1, QString(),
                                           QString(), QStringLiteral("Open File"), this, true);
  // isNull, not isEmpty, is tested: only a null result leaves txtBackup_ as it was.
  if (!ficheiro.isNull()) txtBackup_->setText(ficheiro);
}

void frmReporCopia::Processar() {
  const ParametrosReposicao parametros{LigacaoBD(), txtBasedados_->text(), txtBackup_->text()};
  Bloquear(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<frmReporCopia> janela(this);
  QString erro;
  // The returned bool is not kept. Success is judged later from whether erro is empty.
  ExecutorComProgresso::Executar(
      this, {windowTitle(), std::nullopt, interacao_.get(), false},
      [&parametros](Ligacao&, Interacao& interacao) { ReporCopiaSeguranca(parametros, interacao); }, &erro);
  QApplication::restoreOverrideCursor();
  // If the dialog was destroyed during the run, this returns before any member is touched.
  if (!janela) return;
  Bloquear(false);
  // An empty erro gives Icone::Nenhum, any text gives Icone::Erro. MensagemFimReposicao builds the
  // text from erro in both cases.
  interacao_->Mensagem(MensagemFimReposicao(erro), QString(), erro.isEmpty() ? Icone::Nenhum : Icone::Erro);
}

void frmReporCopia::Bloquear(bool bloquear) {
  // Only frame3_ is disabled, so the Sair button stays usable during a run.
  frame3_->setEnabled(!bloquear);
  if (bloquear)
    frame2_->IniciarTimer();
  else
    frame2_->TerminarTimer();
}

}  // namespace tabrivo
