/*
 * Builds the change-password dialog from three masked boxes and two buttons. On Confirmar it
 * passes the three typed texts and the settings file path to MudarPasswordAdministrador. The
 * dialog closes with accept only when that call returns Mudada. Any other result, or an
 * ErroTabrivo it raises, is shown through interacao_, and the dialog stays open with the boxes as
 * they were typed.
 */
#include "shell/frmMudarPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/Administrador.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "foundation/ui/InteracaoJanela.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

frmMudarPassword::frmMudarPassword(Interacao* interacao, QWidget* pai)
    : QDialog(pai), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmMudarPassword"));
  setWindowTitle(QStringLiteral("Mudar Password"));

  auto* grelha = new QGridLayout(this);
  // Row n is placed on grid row n - 2, so rows 2, 3 and 4 land on grid rows 0 to 2 and the buttons
  // take grid row 3. The buddy link sends the label's shortcut to its box.
  auto linha = [&](int n, const char* legenda, const char* nomeCaixa) {
    auto* etiqueta = new QLabel(QString::fromUtf8(legenda), this);
    etiqueta->setObjectName(QStringLiteral("Label%1").arg(n));
    auto* caixa = new QLineEdit(this);
    caixa->setObjectName(QString::fromLatin1(nomeCaixa));
    caixa->setEchoMode(QLineEdit::Password);
    etiqueta->setBuddy(caixa);
    grelha->addWidget(etiqueta, n - 2, 0);
    grelha->addWidget(caixa, n - 2, 1);
    return caixa;
  };
  text1_ = linha(2, "Password Actual:", "Text1");
  text2_ = linha(3, "Password Nova:", "Text2");
  text3_ = linha(4, "(Confirmar nova password):", "Text3");

  auto* command1 = new QPushButton(QStringLiteral("Confirmar"), this);
  command1->setObjectName(QStringLiteral("Command1"));
  // As the default button, Enter in any of the three boxes runs Command1_Click.
  command1->setDefault(true);
  auto* command2 = new QPushButton(QStringLiteral("Cancelar"), this);
  command2->setObjectName(QStringLiteral("Command2"));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(command1);
  botoes->addWidget(command2);
  grelha->addLayout(botoes, 3, 0, 1, 2);

  connect(command1, &QPushButton::clicked, this, &frmMudarPassword::Command1_Click);
  connect(command2, &QPushButton::clicked, this, &QDialog::reject);
  ui::AjustarFormulario(this);
}

frmMudarPassword::~frmMudarPassword() = default;

void frmMudarPassword::Command1_Click() {
  try {
    // Every outcome other than Mudada is turned into text by MensagemMudarPassword. The early
    // return then keeps the dialog open so the user can correct the boxes.
    const ResultadoMudarPassword resultado = MudarPasswordAdministrador(
        FicheiroIni, text1_->text(), text2_->text(), text3_->text(), interacao_.get());
    if (resultado != ResultadoMudarPassword::Mudada) {
      interacao_->Mensagem(MensagemMudarPassword(resultado));
      return;
    }
  } catch (const ErroTabrivo& e) {
    // An error raised during the change is shown the same way as a refused change and likewise
    // leaves the dialog open.
    interacao_->Mensagem(e.Descricao());
    return;
  }
  accept();
}

}  // namespace tabrivo
