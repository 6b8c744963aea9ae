/*
 * Collects a server, root password and port, shows which product accounts a run would touch, and
 * on OK hands them to CriarUtilizadoresMysql through ExecutorComProgresso. The accounts are read
 * from the settings file twice: once in the constructor for the label, and again at OK, so a run
 * uses the file as it is at that moment. On success the dialog reports and closes with accept. On
 * failure it shows the error and stays open.
 */
#include "dbadmin/frmCriarUtilizador.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include "dbadmin/UtilizadoresMysql.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

frmCriarUtilizador::frmCriarUtilizador(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmCriarUtilizador"));
  setWindowTitle(QStringLiteral("Criação do utilizador Mysql"));

  auto* grelha = new QGridLayout(this);
  // Builds one row: a label in column 0 and a QLineEdit in column 1 of grid row linhaGrelha, with
  // the box as the label's buddy. It returns the box so the caller can keep a pointer to it.
  auto linha = [&](int linhaGrelha, const char* nomeEtiqueta, const char* legenda, const char* nomeCaixa,
                   const QString& texto) {
    auto* etiqueta = new QLabel(QString::fromUtf8(legenda), this);
    etiqueta->setObjectName(QString::fromLatin1(nomeEtiqueta));
    auto* caixa = new QLineEdit(texto, this);
    caixa->setObjectName(QString::fromLatin1(nomeCaixa));
    etiqueta->setBuddy(caixa);
    grelha->addWidget(etiqueta, linhaGrelha, 0);
    grelha->addWidget(caixa, linhaGrelha, 1);
    return caixa;
  };
  // The server and port start as the connection settings have them (see showEvent).
  txtServidor_ = linha(0, "Label1", "Servidor:", "txtServidor", LigacaoBD().Servidor());
  // Starts empty: the root password is typed each time.
  txtPassword_ = linha(1, "Label2", "Password ROOT:", "txtPassword", QString());
  txtPassword_->setEchoMode(QLineEdit::Password);
  txtPorta_ = linha(2, "Label4", "Porta:", "txtPorta", PortaConfigurada());

  // What OK will do, read from the settings each time the window opens.
  lblContas_ = new QLabel(this);
  lblContas_->setObjectName(QStringLiteral("lblContas"));
  lblContas_->setWordWrap(true);
  lblContas_->setTextFormat(Qt::PlainText);
  // If ContasProduto cannot read the settings file it raises ErroTabrivo. The label then shows
  // that description instead of the account list, and the dialog is still built.
  try {
    lblContas_->setText(QStringLiteral("Contas a criar ou actualizar:\n") +
                        DescreverContas(ContasProduto(FicheiroIni)).join(QLatin1Char('\n')));
  } catch (const ErroTabrivo& e) {
    lblContas_->setText(e.Descricao());
  }

  auto* label3 = new QLabel(
      QStringLiteral("NOTA: esta opção só pode ser executada na máquina onde está instalado o mysql"), this);
  label3->setObjectName(QStringLiteral("Label3"));
  label3->setWordWrap(true);
  grelha->addWidget(lblContas_, 3, 0, 1, 2);
  grelha->addWidget(label3, 4, 0, 1, 2);

  auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  auto* cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(cmdOK);
  botoes->addWidget(cmdCancel);
  grelha->addLayout(botoes, 5, 0, 1, 2);

  connect(cmdOK, &QPushButton::clicked, this, &frmCriarUtilizador::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  ui::AjustarFormulario(this);
}

frmCriarUtilizador::~frmCriarUtilizador() = default;

QString frmCriarUtilizador::PortaConfigurada() {
  const QString porta = LigacaoBD().Porta();
  // An empty configured port falls back to Predefinicoes::Porta(); both the constructor and
  // showEvent fill the box from here.
  return porta.isEmpty() ? Predefinicoes::Porta() : porta;
}

void frmCriarUtilizador::showEvent(QShowEvent* evento) {
  // Each opening starts from the server and port of the connection settings as they are now.
  if (!evento->spontaneous()) {
    txtServidor_->setText(LigacaoBD().Servidor());
    txtPorta_->setText(PortaConfigurada());
  }
  QDialog::showEvent(evento);
}

void frmCriarUtilizador::cmdOK_Click() {
  // contas is left empty here and filled inside the try, where an unreadable settings file is
  // caught.
  ParametrosContas parametros{txtServidor_->text(), txtPassword_->text(), txtPorta_->text(), {}};
  // The root password is used once: it does not stay in the window.
  txtPassword_->clear();
  QString erro;
  bool ok = false;
  try {
    parametros.contas = ContasProduto(FicheiroIni);
    // If the dialog is destroyed while Executar runs, the check after it returns before any member
    // is touched.
    QPointer<frmCriarUtilizador> janela(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The Ligacao given to the lambda is unused: CriarUtilizadoresMysql logs in with the server,
    // root password and port in parametros. Executar reports failure by returning false and
    // filling erro.
    ok = ExecutorComProgresso::Executar(
        this, {windowTitle(), std::nullopt, interacao_.get(), false},
        [&parametros](Ligacao&, Interacao& interacao) { CriarUtilizadoresMysql(parametros, interacao); },
        &erro);
    QApplication::restoreOverrideCursor();
    if (!janela) return;
  } catch (const ErroTabrivo& e) {
    erro = ui::ExplicarErro(e);
  }
  if (!ok) {
    interacao_->Mensagem(erro);
    return;
  }
  interacao_->Mensagem(QStringLiteral("Operação efectuada com sucesso."));
  accept();
}

}  // namespace tabrivo
