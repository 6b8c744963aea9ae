/*
 * Tests the administrator login dialog frmLogin by typing into its boxes with QTest key clicks and
 * pressing its buttons, then reading the public LoginCorrecto flag, the dialog's visibility and
 * the messages recorded by interacao. Escrever clears both boxes before typing, so one dialog can
 * take several attempts, while Entrar opens a fresh dialog for each attempt. Without a settings
 * file the built-in credentials apply and are compared exactly; scrambled Username and Password
 * entries under Admin in FicheiroIni replace them.
 */
#include "shell/frmLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "shell/AmbienteShell.h"

namespace tabrivo::teste {
namespace {

class ShellLogin : public AmbienteShell {
 protected:
  // Clears both boxes first, since keyClicks adds to whatever text is already there.
  void Escrever(frmLogin& janela, const QString& utilizador, const QString& password) {
    auto* u = Controlo<QLineEdit>(janela, "txtUserName");
    auto* p = Controlo<QLineEdit>(janela, "txtPassword");
    u->clear();
    p->clear();
    QTest::keyClicks(u, utilizador);
    QTest::keyClicks(p, password);
  }

  // Types the credentials into a new dialog and clicks OK; whether they were accepted.
  bool Entrar(const QString& utilizador, const QString& password) {
    // A fresh dialog per call, so nothing carries over between attempts.
    frmLogin janela(&interacao);
    janela.show();
    Escrever(janela, utilizador, password);
    QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
    // Acceptance closes the dialog and refusal leaves it open, so visibility must be the inverse
    // of the flag.
    EXPECT_EQ(janela.isVisible(), !janela.LoginCorrecto);
    return janela.LoginCorrecto;
  }
};

TEST_F(ShellLogin, Controlos) {
  frmLogin janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Tabrivo Mysql");
  // Both labels share the object name lblLabels; the indices below expect the user-name label to
  // come first.
  const QList<QLabel*> etiquetas = janela.findChildren<QLabel*>("lblLabels");
  ASSERT_EQ(etiquetas.size(), 2);
  EXPECT_EQ(etiquetas[0]->text(), "&User Name:");
  EXPECT_EQ(etiquetas[0]->buddy(), Controlo<QLineEdit>(janela, "txtUserName"));
  EXPECT_EQ(etiquetas[1]->text(), "&Password:");
  EXPECT_EQ(etiquetas[1]->buddy(), Controlo<QLineEdit>(janela, "txtPassword"));
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdOK")->text(), "OK");
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdCancel")->text(), "Cancel");
  EXPECT_NE(janela.findChild<QLabel*>("Picture1"), nullptr);
  EXPECT_FALSE(janela.LoginCorrecto);
}

// Without a settings file the built-in credentials hold, compared exactly.
TEST_F(ShellLogin, CredenciaisPorOmissaoComparadasExactamente) {
  // Letter case, a leading or trailing blank and empty fields each cause a refusal; only the exact
  // pair is accepted.
  const struct {
    const char* utilizador;
    const char* password;
    bool aceite;
  } casos[] = {
      {"admin", "pilum", true},   {"Admin", "pilum", false},
      {"ADMIN", "pilum", false},  {"admin", "Pilum", false},
      {"admin ", "pilum", false}, {"admin", " pilum", false},
      {"admin", "", false},       {"", "", false},
  };
  for (const auto& c : casos) {
    // Cleared per case so the count below covers only this attempt.
    interacao.mensagens.clear();
    EXPECT_EQ(Entrar(c.utilizador, c.password), c.aceite) << c.utilizador << "/" << c.password;
    // Each refusal gives exactly one message, acceptance none.
    EXPECT_EQ(interacao.mensagens.size(), c.aceite ? 0 : 1) << c.utilizador << "/" << c.password;
  }
}

TEST_F(ShellLogin, PasswordErradaAvisaSeleccionaTudoEDeixaRepetir) {
  frmLogin janela(&interacao);
  janela.show();
  // The window has to be active for the focus checks below to mean anything.
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  auto* password = Controlo<QLineEdit>(janela, "txtPassword");

  // One wrong word, then one a letter too long and one a letter too short, so neither extension
  // nor prefix of the right password is accepted.
  for (const char* errada : {"errada", "pilum2", "pilu"}) {
    Escrever(janela, "admin", errada);
    // Focus is moved away first, so the check below shows the dialog itself returns focus to the
    // password box.
    Controlo<QLineEdit>(janela, "txtUserName")->setFocus();
    QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);

    ASSERT_FALSE(interacao.mensagens.isEmpty());
    EXPECT_EQ(interacao.mensagens.last().texto, "Password inválida!");
    EXPECT_EQ(interacao.mensagens.last().titulo, "Login");
    EXPECT_TRUE(janela.isVisible());
    EXPECT_FALSE(janela.LoginCorrecto);
    EXPECT_TRUE(password->hasFocus());
    // The whole wrong password is selected, ready to be typed over.
    EXPECT_EQ(password->selectedText(), errada);
  }
  EXPECT_EQ(interacao.mensagens.size(), 3);

  // The selection is replaced by what is typed next.
  QTest::keyClicks(password, "pilum");
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
  EXPECT_TRUE(janela.LoginCorrecto);
  EXPECT_FALSE(janela.isVisible());
  // Acceptance ends the dialog as Accepted and adds no message.
  EXPECT_EQ(janela.result(), QDialog::Accepted);
  EXPECT_EQ(interacao.mensagens.size(), 3);
}

TEST_F(ShellLogin, CancelarNaoEntraMesmoComCredenciaisCertas) {
  frmLogin janela(&interacao);
  janela.show();
  // The right credentials, to show that Cancel alone decides the outcome.
  Escrever(janela, "admin", "pilum");
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdCancel"), Qt::LeftButton);
  EXPECT_FALSE(janela.LoginCorrecto);
  EXPECT_FALSE(janela.isVisible());
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

// Credentials left scrambled by an older version of the console.
TEST_F(ShellLogin, CredenciaisEncriptadasAntigas) {
  // With both entries written through Encriptar, the file's pair replaces the built-in one
  // entirely: neither its user name nor its password works.
  EscreverIni(FicheiroIni, "Admin", "Username", Encriptar("gestor"));
  EscreverIni(FicheiroIni, "Admin", "Password", Encriptar("Segredo 1"));
  EXPECT_TRUE(Entrar("gestor", "Segredo 1"));
  EXPECT_FALSE(Entrar("admin", "Segredo 1"));
  EXPECT_FALSE(Entrar("gestor", "pilum"));
  EXPECT_FALSE(Entrar("admin", "pilum"));
}

}  // namespace
}  // namespace tabrivo::teste
