/*
 * Tests the password-change dialog frmMudarPassword, which checks the current password, the
 * confirmation and a minimum length before writing a new administrator password to FicheiroIni.
 * Escrever fills the three boxes Text1 to Text3 (current, new, confirmation) by clearing and
 * typing; Mudar runs a whole change in a fresh dialog and reports acceptance by whether the dialog
 * closed; Login checks the result through the real frmLogin. Results are also checked on the file
 * directly with VerificarLoginAdministrador, EHashPassword and UtilizadorAdministrador.
 */
#include "shell/frmMudarPassword.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/Administrador.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "shell/AmbienteShell.h"
#include "shell/frmLogin.h"

namespace tabrivo::teste {
namespace {

class ShellMudarPassword : public AmbienteShell {
 protected:
  void Escrever(frmMudarPassword& janela, const QString& actual, const QString& nova,
                const QString& confirmacao) {
    // Box name paired with the text typed into it, in the dialog's order.
    const std::pair<const char*, QString> caixas[] = {
        {"Text1", actual}, {"Text2", nova}, {"Text3", confirmacao}};
    for (const auto& [nome, texto] : caixas) {
      auto* caixa = Controlo<QLineEdit>(janela, nome);
      caixa->clear();
      QTest::keyClicks(caixa, texto);
    }
  }

  // Changes the password through the dialog; whether the dialog accepted the change.
  bool Mudar(const QString& actual, const QString& nova, const QString& confirmacao) {
    frmMudarPassword janela(&interacao);
    janela.show();
    Escrever(janela, actual, nova, confirmacao);
    QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);
    // A refusal leaves the dialog open, so a closed dialog means the change was accepted.
    return !janela.isVisible();
  }

  // A new login dialog each time, so it reads whatever the file holds now.
  bool Login(const QString& utilizador, const QString& password) {
    frmLogin janela(&interacao);
    janela.show();
    QTest::keyClicks(Controlo<QLineEdit>(janela, "txtUserName"), utilizador);
    QTest::keyClicks(Controlo<QLineEdit>(janela, "txtPassword"), password);
    QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
    return janela.LoginCorrecto;
  }
};

TEST_F(ShellMudarPassword, Controlos) {
  frmMudarPassword janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Mudar Password");
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label2", "Password Actual:"}, {"Label3", "Password Nova:"}, {"Label4", "(Confirmar nova password):"}};
  const char* caixas[] = {"Text1", "Text2", "Text3"};
  for (int i = 0; i < 3; ++i) {
    auto* etiqueta = Controlo<QLabel>(janela, etiquetas[i].first);
    EXPECT_EQ(etiqueta->text(), QString::fromUtf8(etiquetas[i].second));
    EXPECT_EQ(etiqueta->buddy(), Controlo<QLineEdit>(janela, caixas[i]));
    EXPECT_EQ(Controlo<QLineEdit>(janela, caixas[i])->echoMode(), QLineEdit::Password);
  }
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command1")->text(), "Confirmar");
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command2")->text(), "Cancelar");
}

TEST_F(ShellMudarPassword, RecusasDeixamTudoComoEstava) {
  // The rows fix the order of checks: a wrong current password is reported even when the
  // confirmation also differs, and length comes after the confirmation. Blanks do not count toward
  // the four letters or digits, so "  abc  " (3) and "    " (0) are refused like the empty string.
  const struct {
    const char* actual;
    const char* nova;
    const char* confirmacao;
    const char* mensagem;  // null: accepted
  } casos[] = {
      {"errada", "abcd", "abcd", "A password antiga não está correcta"},
      {"Pilum", "abcd", "abcd", "A password antiga não está correcta"},
      {"pilum", "abcd", "abce", "A confirmação da password nova falhou."},
      {"errada", "abcd", "abce", "A password antiga não está correcta"},
      {"pilum", "  abc  ", "  abc  ", "A nova password deve ter pelo menos 4 letras ou números."},
      {"pilum", "    ", "    ", "A nova password deve ter pelo menos 4 letras ou números."},
      {"pilum", "", "", "A nova password deve ter pelo menos 4 letras ou números."},
      {"pilum", "abcd", "abcd", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.actual) + "/" + c.nova + "/" + c.confirmacao);
    // Each case starts without a file, so the current password is the built-in one.
    QFile::remove(FicheiroIni);
    interacao.mensagens.clear();

    frmMudarPassword janela(&interacao);
    janela.show();
    Escrever(janela, c.actual, c.nova, c.confirmacao);
    QTest::mouseClick(Controlo<QPushButton>(janela, "Command1"), Qt::LeftButton);

    if (c.mensagem) {
      ASSERT_EQ(interacao.mensagens.size(), 1);
      EXPECT_EQ(interacao.mensagens[0].texto, QString::fromUtf8(c.mensagem));
      // Refusals come with an empty title.
      EXPECT_TRUE(interacao.mensagens[0].titulo.isEmpty());
      EXPECT_TRUE(janela.isVisible());
      // The boxes keep what was typed, so the user can correct one field.
      EXPECT_EQ(Controlo<QLineEdit>(janela, "Text1")->text(), c.actual);
      EXPECT_EQ(Controlo<QLineEdit>(janela, "Text2")->text(), c.nova);
      EXPECT_EQ(Controlo<QLineEdit>(janela, "Text3")->text(), c.confirmacao);
      EXPECT_FALSE(QFile::exists(FicheiroIni));
    } else {
      EXPECT_TRUE(interacao.mensagens.isEmpty());
      EXPECT_FALSE(janela.isVisible());
      // Accepted: the new password now verifies for admin and the built-in one no longer does.
      EXPECT_TRUE(VerificarLoginAdministrador(FicheiroIni, "admin", c.nova));
      EXPECT_FALSE(VerificarLoginAdministrador(FicheiroIni, "admin", "pilum"));
    }
  }
}

// The new password is kept as typed, blanks included, and never in a readable form.
TEST_F(ShellMudarPassword, BrancosFazemPartePasswordNova) {
  // Blanks around the new password are kept, not trimmed.
  ASSERT_TRUE(Mudar("pilum", "  nova  ", "  nova  "));
  QString guardada;
  ASSERT_TRUE(LerIni(FicheiroIni, "Admin", "Password", guardada));
  // EHashPassword recognises the stored value as a hash, and the plain text does not appear in it.
  EXPECT_TRUE(EHashPassword(guardada));
  EXPECT_FALSE(guardada.contains("nova"));

  // Only the exact text with its blanks logs in; the trimmed word and the old password fail.
  EXPECT_FALSE(Login("admin", "nova"));
  EXPECT_FALSE(Login("admin", "pilum"));
  EXPECT_TRUE(Login("admin", "  nova  "));

  // The hash is the current password for the next change too.
  EXPECT_FALSE(Mudar("nova", "outra1", "outra1"));
  EXPECT_TRUE(Mudar("  nova  ", "outra1", "outra1"));
  EXPECT_TRUE(Login("admin", "outra1"));
}

TEST_F(ShellMudarPassword, NomeDoAdministradorPassaAAdmin) {
  // Older scrambled credentials under a user name other than admin.
  EscreverIni(FicheiroIni, "Admin", "Username", Encriptar("gestor"));
  EscreverIni(FicheiroIni, "Admin", "Password", Encriptar("segredo"));
  ASSERT_TRUE(Mudar("segredo", "novo1234", "novo1234"));
  // After the change the user name is admin, so the old name no longer logs in.
  EXPECT_EQ(UtilizadorAdministrador(FicheiroIni), "admin");
  EXPECT_FALSE(Login("gestor", "novo1234"));
  EXPECT_TRUE(Login("admin", "novo1234"));
}

TEST_F(ShellMudarPassword, CancelarNaoMudaNada) {
  frmMudarPassword janela(&interacao);
  janela.show();
  // Valid entries, to show that Cancel alone keeps the file from being written.
  Escrever(janela, "pilum", "abcdef", "abcdef");
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  EXPECT_FALSE(janela.isVisible());
  EXPECT_FALSE(QFile::exists(FicheiroIni));
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste
