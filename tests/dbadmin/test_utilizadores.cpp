// The product's server accounts, created as root: engine, window and tabrivoctl.
//
// The accounts are the server's own, shared by every test: a server lock keeps these tests
// apart, and 'tabrivo'@'%' / 'backup'@'%' are dropped afterwards only when a test made them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "cli/InstalacaoTeste.h"
#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/UtilizadoresMysql.h"
#include "dbadmin/frmCriarUtilizador.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

const QString kContas[] = {QStringLiteral("tabrivo"), QStringLiteral("backup")};

// A backup password that needs quoting in SQL and in an option file.
const QString kPasswordBackup = QStringLiteral("b'k \"p\\w# ;--");

class UtilizadoresMysql : public AmbienteCopia {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    AmbienteCopia::SetUp();
    if (HasFatalFailure()) return;
    root_ = Root();
    QSqlQuery trinco = Executar(root_, QStringLiteral("select get_lock('tabrivo_teste_contas', 300)"));
    ASSERT_TRUE(trinco.next() && trinco.value(0).toInt() == 1);
    for (const QString& conta : kContas)
      if (!ExisteConta(conta)) criadas_ << conta;
  }

  void TearDown() override {
    if (root_.aberta()) {
      for (const QString& conta : criadas_)
        Executar(root_,
                 QStringLiteral("drop user if exists ") + CitarTexto(root_, conta) + QStringLiteral("@'%'"));
      Executar(root_, QStringLiteral("select release_lock('tabrivo_teste_contas')"));
      root_.Fechar();
    }
    AmbienteCopia::TearDown();
  }

  static Ligacao Root() {
    const clsLigacaoBD s = DefinicoesServidor();
    QString porta = s.Porta();
    return AbrirLigacao(s.Servidor(), QStringLiteral("mysql"), QStringLiteral("root"), PasswordRoot(), porta);
  }

  bool ExisteConta(const QString& conta) {
    QSqlQuery q = Executar(
        root_, QStringLiteral("select count(*) from mysql.user where user = ? and host = '%'"), {conta});
    return q.next() && q.value(0).toInt() == 1;
  }

  // The password check of the server for conta@'%', read without logging in (from
  // 127.0.0.1 the sandbox's own 'tabrivo'@'127.0.0.1' would answer instead).
  bool TemPassword(const QString& conta, const QString& password) {
    QSqlQuery q = Executar(
        root_,
        QStringLiteral(
            "select authentication_string = password(?) from mysql.user where user = ? and host = '%'"),
        {password, conta});
    return q.next() && q.value(0).toInt() == 1;
  }

  QString Privilegios(const QString& conta) {
    QSqlQuery q = Executar(
        root_, QStringLiteral("show grants for ") + CitarTexto(root_, conta) + QStringLiteral("@'%'"));
    QStringList r;
    while (q.next()) r << q.value(0).toString();
    return r.join(QLatin1Char('\n'));
  }

  // What a person or a program can do as 'backup': log in over TCP and read any database.
  void VerificarContas(const QString& passwordBackup) {
    for (const QString& conta : kContas) {
      const QString grants = Privilegios(conta);
      EXPECT_TRUE(grants.contains(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `%1`@`%`").arg(conta)) &&
                  grants.contains(QLatin1String("WITH GRANT OPTION")))
          << grants.toStdString();
    }
    EXPECT_TRUE(TemPassword(QStringLiteral("tabrivo"), Predefinicoes::PasswordBD()));
    EXPECT_TRUE(TemPassword(QStringLiteral("backup"), passwordBackup));

    QString porta = definicoes.Porta();
    Ligacao backup =
        AbrirLigacao(definicoes.Servidor(), basedados, QStringLiteral("backup"), passwordBackup, porta);
    QSqlQuery q = Executar(backup, QStringLiteral("select current_user()"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "backup@%");
  }

  void EscreverPasswordBackup(const QString& ini, const QString& password) {
    ASSERT_TRUE(
        EscreverIni(ini, QStringLiteral("CONTAS"), QStringLiteral("PasswordBackup"), Encriptar(password)));
  }

  Ligacao root_;
  QStringList criadas_;
};

TEST_F(UtilizadoresMysql, PasswordsComeFromTheSettingsWithTheBuiltInDefaults) {
  const PasswordsContas omissao = LerPasswordsContas(FicheiroIni);
  EXPECT_EQ(omissao.tabrivo, Predefinicoes::PasswordBD());
  EXPECT_EQ(omissao.backup, Predefinicoes::PasswordBackup());

  EscreverPasswordBackup(FicheiroIni, kPasswordBackup);
  EscreverIni(FicheiroIni, QStringLiteral("contas"), QStringLiteral("passwordtabrivo"), Encriptar("t"));
  const PasswordsContas lidas = LerPasswordsContas(FicheiroIni);
  EXPECT_EQ(lidas.tabrivo, "t");
  EXPECT_EQ(lidas.backup, kPasswordBackup);
}

TEST_F(UtilizadoresMysql, BothAccountsGetEveryRightAndCanLogInEachTimeItRuns) {
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    CriarUtilizadoresMysql(definicoes.Servidor(), PasswordRoot(), definicoes.Porta(),
                           {Predefinicoes::PasswordBD(), kPasswordBackup});
    VerificarContas(kPasswordBackup);
  }
}

TEST_F(UtilizadoresMysql, WrongRootPasswordReportsAccessDeniedAndGrantsNothing) {
  try {
    CriarUtilizadoresMysql(definicoes.Servidor(), QStringLiteral("errada"), definicoes.Porta(),
                           LerPasswordsContas(FicheiroIni));
    ADD_FAILURE() << "no error raised";
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(QLatin1String("Access denied"))) << e.what();
  }
  for (const QString& conta : criadas_) EXPECT_FALSE(ExisteConta(conta)) << conta.toStdString();
}

TEST_F(UtilizadoresMysql, WindowStaysOpenOnErrorAndClosesOnSuccess) {
  EscreverPasswordBackup(FicheiroIni, kPasswordBackup);
  InteracaoTeste interacao;
  frmCriarUtilizador janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Criação do utilizador Mysql");
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label1", "Servidor:"},
      {"Label2", "Password ROOT:"},
      {"Label4", "Porta:"},
      {"Label3", "NOTA: esta opção só pode ser executada na máquina onde está instalado o mysql"}};
  for (const auto& [nome, texto] : etiquetas)
    EXPECT_EQ(Controlo<QLabel>(janela, nome)->text(), QString::fromUtf8(texto));
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdOK")->text(), "OK");
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdCancel")->text(), "Cancel");
  auto* servidor = Controlo<QLineEdit>(janela, "txtServidor");
  auto* password = Controlo<QLineEdit>(janela, "txtPassword");
  auto* porta = Controlo<QLineEdit>(janela, "txtPorta");
  EXPECT_EQ(servidor->text(), "localhost");
  EXPECT_EQ(password->text(), "");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(porta->text(), "3306");

  janela.show();
  servidor->setText(definicoes.Servidor());
  porta->setText(definicoes.Porta());
  QTest::keyClicks(password, QStringLiteral("errada"));
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens.at(0).texto.contains(QLatin1String("Access denied")))
      << interacao.mensagens.at(0).texto.toStdString();
  EXPECT_TRUE(janela.isVisible());
  EXPECT_EQ(password->text(), "errada");

  password->setText(PasswordRoot());
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 2);
  EXPECT_EQ(interacao.mensagens.at(1).texto, "Operação efectuada com sucesso.");
  EXPECT_FALSE(janela.isVisible());
  VerificarContas(kPasswordBackup);
}

TEST_F(UtilizadoresMysql, TabrivoctlTakesTheRootPasswordFromAFileOnly) {
  InstalacaoTeste inst;
  EscreverPasswordBackup(inst.Ini(), kPasswordBackup);
  const QString ficheiro = inst.Ficheiro(QStringLiteral("root.txt"), PasswordRoot().toUtf8() + "\n");
  const QStringList argumentos{QStringLiteral("criar-utilizadores"),
                               QStringLiteral("--servidor"),
                               definicoes.Servidor(),
                               QStringLiteral("--porta"),
                               definicoes.Porta(),
                               QStringLiteral("--root-password-ficheiro"),
                               ficheiro};
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    const ResultadoProcesso r = inst.CorrerAdmin(argumentos);
    ASSERT_EQ(r.codigo, 0) << Relatorio(r);
    EXPECT_EQ(r.saida, "Operação efectuada com sucesso.\n");
    VerificarContas(kPasswordBackup);
  }

  // No terminal to ask on and no file: refused before anything is done.
  const ResultadoProcesso semFicheiro = inst.CorrerAdmin(argumentos.mid(0, 5));
  EXPECT_EQ(semFicheiro.codigo, 2) << Relatorio(semFicheiro);
  EXPECT_TRUE(semFicheiro.erros.contains(QLatin1String("--root-password-ficheiro")))
      << Relatorio(semFicheiro);
}

}  // namespace
