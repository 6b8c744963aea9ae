/*
 * Tests the database-connection dialog frmLoginBD against the shared settings returned by
 * LigacaoBD() and the settings file FicheiroIni. The table kCampos ties each label, caption, text
 * box and settings key together, and Valor reads the matching field from a clsLigacaoBD, so each
 * test loops over the six fields instead of naming them. Definicoes builds a settings object from
 * six strings. The tests cover how the boxes are filled on construction and on each show, saving
 * through the frame's menu with OK, leaving with Sair, and refusing a password the file cannot
 * store.
 */
#include "shell/frmLoginBD.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "shell/AmbienteShell.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"

namespace tabrivo::teste {
namespace {

using ShellLoginBD = AmbienteShell;

// One row per connection field: the label's object name, its expected caption, the object name of
// the line edit it is buddy to, and the key used both under section BD of the settings file and by
// Valor.
struct Campo {
  const char* etiqueta;
  const char* legenda;
  const char* caixa;
  const char* chave;
};
// Every test loops over all six rows, so a new field in the dialog needs a row here and a matching
// branch in Valor.
const Campo kCampos[] = {
    {"Label1", "Servidor", "txtServidor", "Servidor"},
    {"Label2", "Utilizador", "txtUtilizador", "Utilizador"},
    {"Label3", "Password", "txtPassword", "Password"},
    {"Label4", "Porta", "txtPorta", "Porta"},
    {"Label5", "Base de Dados", "txtBasedados", "Basedados"},
    {"Label6", "Caminho Tabrivo(Central)", "txtCaminhoCentral", "CaminhoCentral"},
};

// Maps a key from kCampos to the getter of the same field; any key not matched by the earlier
// branches, "CaminhoCentral" included, falls through to CaminhoCentral().
QString Valor(const clsLigacaoBD& l, const char* chave) {
  const QString k = QString::fromLatin1(chave);
  if (k == "Servidor") return l.Servidor();
  if (k == "Utilizador") return l.Utilizador();
  if (k == "Password") return l.Password();
  if (k == "Porta") return l.Porta();
  if (k == "Basedados") return l.Basedados();
  return l.CaminhoCentral();
}

// Builds settings from six values given in kCampos order.
clsLigacaoBD Definicoes(const QString& servidor, const QString& utilizador, const QString& password,
                        const QString& porta, const QString& basedados, const QString& central) {
  clsLigacaoBD l;
  l.setServidor(servidor);
  l.setUtilizador(utilizador);
  l.setPassword(password);
  l.setPorta(porta);
  l.setBasedados(basedados);
  l.setCaminhoCentral(central);
  return l;
}

// Checks captions, buddies and initial values against LigacaoBD(), then that showing the dialog
// reloads the settings in memory and drops what was typed.
TEST_F(ShellLoginBD, ControlosMostramAsDefinicoesActuais) {
  LigacaoBD() = Definicoes("srv", "utl", "segredo", "3307", "base", "/central");
  frmLoginBD janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Login");
  for (const Campo& c : kCampos) {
    SCOPED_TRACE(c.caixa);
    auto* etiqueta = Controlo<QLabel>(janela, c.etiqueta);
    auto* caixa = Controlo<QLineEdit>(janela, c.caixa);
    EXPECT_EQ(etiqueta->text(), c.legenda);
    EXPECT_EQ(etiqueta->buddy(), caixa);
    EXPECT_EQ(caixa->text(), Valor(LigacaoBD(), c.chave));
  }
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command1")->text(), "OK");
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command2")->text(), "Sair");
  // Called only to confirm that a child with this name exists; the results are unused.
  Controlo<QPushButton>(janela, "Command3");
  Controlo<QLabel>(janela, "Picture1");

  // Each showing starts again from the settings in memory.
  LigacaoBD().setServidor("outro");
  // The typed 9 is thrown away at show and the box returns to 3307, the port still held in
  // LigacaoBD().
  Controlo<QLineEdit>(janela, "txtPorta")->setText("9");
  janela.show();
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtServidor")->text(), "outro");
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtPorta")->text(), "3307");
}

// Through the menu of the frame: the values are kept exactly as typed (the port left
// empty), all six keys are written scrambled, and the status band follows.
TEST_F(ShellLoginBD, OKGuardaOsSeisValoresEActualizaABarraDeEstado) {
  // Values chosen to show nothing is trimmed or dropped: blanks around the server, a blank inside
  // the password, an empty port, non-ASCII letters in the database name and a space in the central
  // path under pasta.
  const clsLigacaoBD escrito =
      Definicoes(" srv-1 ", "utilizador", "pa ss", "", "base_ção", pasta.path() + "/Tabrivo Central");
  // The console windows are registered so that the LigacaoBD menu action opens the real dialog.
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  principal.show();

  bool preenchido = false;
  // The dialog is modal, so trigger() below only returns once it closes; this zero-delay timer
  // runs inside that modal loop to fill the boxes and press OK. If no dialog opened, whatever
  // modal widget is active is closed so the test does not hang.
  QTimer::singleShot(0, &principal, [&] {
    auto* janela = principal.findChild<frmLoginBD*>();
    if (!janela) {
      ADD_FAILURE() << "frmLoginBD not open";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    EXPECT_TRUE(janela->isModal());
    for (const Campo& c : kCampos) {
      Controlo<QLineEdit>(*janela, c.caixa)->setText(Valor(escrito, c.chave));
    }
    // Set before the click so the assertion after trigger() shows the callback really ran.
    preenchido = true;
    QTest::mouseClick(Controlo<QPushButton>(*janela, "Command1"), Qt::LeftButton);
  });
  Controlo<QAction>(principal, "LigacaoBD")->trigger();
  ASSERT_TRUE(preenchido);

  EXPECT_TRUE(interacao.mensagens.isEmpty());
  for (const Campo& c : kCampos) {
    SCOPED_TRACE(c.chave);
    // The settings in memory hold the values exactly as typed, blanks included.
    EXPECT_EQ(Valor(LigacaoBD(), c.chave), Valor(escrito, c.chave));
    QString guardado;
    const bool existe = LerIni(FicheiroIni, "BD", c.chave, guardado);
    // LerIni reports the empty port as absent, yet the raw check below finds a Porta line with
    // nothing after the equals sign; every non-empty value is stored as Encriptar of the exact
    // text.
    if (Valor(escrito, c.chave).isEmpty()) {
      EXPECT_FALSE(existe);
    } else {
      EXPECT_TRUE(existe);
      EXPECT_EQ(guardado, Encriptar(Valor(escrito, c.chave)));
    }
  }
  // Read as bytes: lines end in CR LF, so after splitting on LF the empty port entry is "Porta="
  // followed by CR.
  QFile ficheiro(FicheiroIni);
  ASSERT_TRUE(ficheiro.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ficheiro.readAll().split('\n').contains("Porta=\r"));

  // The label joins "Servidor:", the server, " Basedados:" and so on; with the server " srv-1 "
  // this gives "Servidor: srv-1  Basedados:", and the empty port gives "Porta: Central:".
  EXPECT_EQ(Controlo<QLabel>(principal, "Tool5")->text(),
            "Servidor: srv-1  Basedados:base_ção Porta: Central:" + pasta.path() + "/Tabrivo Central");
}

TEST_F(ShellLoginBD, SairNaoMudaNada) {
  const clsLigacaoBD antes = Definicoes("srv", "utl", "segredo", "3307", "base", "/central");
  LigacaoBD() = antes;
  frmLoginBD janela(&interacao);
  janela.show();
  // Every box is changed before Sair, so any value applied would show up below.
  for (const Campo& c : kCampos) Controlo<QLineEdit>(janela, c.caixa)->setText("mudado");
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  EXPECT_FALSE(janela.isVisible());
  for (const Campo& c : kCampos) EXPECT_EQ(Valor(LigacaoBD(), c.chave), Valor(antes, c.chave)) << c.chave;
  // Sair writes no file at all.
  EXPECT_FALSE(QFile::exists(FicheiroIni));
}

// A password the settings file's code page cannot hold is refused: the dialog stays open
// and neither the settings nor the file change.
TEST_F(ShellLoginBD, PasswordForaDoCodigoDaFicheiroERecusada) {
  const clsLigacaoBD antes = Definicoes("srv", "utl", "segredo", "3307", "base", "/central");
  LigacaoBD() = antes;
  frmLoginBD janela(&interacao);
  janela.show();
  Controlo<QLineEdit>(janela, "txtServidor")->setText("outro");
  // Letters that the message below says Windows-1252 cannot hold.
  Controlo<QLineEdit>(janela, "txtPassword")->setText("łódź-2024");
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);
  // Exactly one message for the refusal.
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens[0].texto.startsWith(
      "A password da base de dados tem caracteres que o ficheiro de definições (Windows-1252) não consegue "
      "guardar."))
      << interacao.mensagens[0].texto.toStdString();
  // The dialog stays open and the server edit made in the same attempt is not applied either.
  EXPECT_TRUE(janela.isVisible());
  for (const Campo& c : kCampos) EXPECT_EQ(Valor(LigacaoBD(), c.chave), Valor(antes, c.chave)) << c.chave;
  EXPECT_FALSE(QFile::exists(FicheiroIni));

  // Corrected, it is saved.
  Controlo<QLineEdit>(janela, "txtPassword")->setText("lodz-2024€");
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);
  EXPECT_FALSE(janela.isVisible());
  // Read back with clsLigacaoBD's own reader: the password survives the file, and the server typed
  // before the refusal, still in its box, is saved with it.
  clsLigacaoBD lida;
  lida.ReadFromINI(FicheiroIni);
  EXPECT_EQ(lida.Password(), "lodz-2024€");
  EXPECT_EQ(lida.Servidor(), "outro");
}

}  // namespace
}  // namespace tabrivo::teste
