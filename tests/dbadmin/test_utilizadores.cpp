// The product's server accounts, created as root: engine, window and tabrivoctl.
//
// The accounts are the server's own, shared by every test: a server lock keeps these tests
// apart, and 'tabrivo'@'%' / 'backup'@'%' are dropped before and after each (the test
// server has neither of its own; its product account is 'tabrivo'@'127.0.0.1').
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

// The two accounts in the order ContasProduto returns them; the settings test checks that index 0
// is 'tabrivo' and index 1 is 'backup'. ApagarContas and VerificarContas walk this same order.
const QString kContas[] = {QStringLiteral("tabrivo"), QStringLiteral("backup")};

// Passwords that need quoting in SQL and in an option file; backslashes before a quote,
// before a letter and at the end.
const QString kPasswordBackup = QStringLiteral("b'k \"p\\w# ;--\\");
// As C++ source the value is t\'a\\b\n: a backslash before a quote, two backslashes in a row and
// one before a letter. In the server's default mode, each of these would be read as an escape
// inside a string literal.
const QString kPasswordTabrivo = QStringLiteral("t\\'a\\\\b\\n");

// Each test runs with its own root session on the server. SetUp takes a named lock, saves the
// global sql_mode and drops both accounts. TearDown puts the mode back, drops the accounts and
// releases the lock, so tests in other processes never see these accounts half made.
class UtilizadoresMysql : public AmbienteCopia {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    AmbienteCopia::SetUp();
    if (HasFatalFailure()) return;
    root_ = Root();
    // get_lock waits up to 300 seconds. It returns 1 when the lock is taken, 0 on timeout and NULL
    // on error, and the assert stops the test in the last two cases so it never runs unlocked.
    QSqlQuery trinco = Executar(root_, QStringLiteral("select get_lock('tabrivo_teste_contas', 300)"));
    ASSERT_TRUE(trinco.next() && trinco.value(0).toInt() == 1);
    // The mode is saved before anything changes it, so that TearDown can undo the global sql_mode
    // that the backslash test sets.
    QSqlQuery modo = Executar(root_, QStringLiteral("select @@global.sql_mode"));
    ASSERT_TRUE(modo.next());
    modoGlobal_ = modo.value(0).toString();
    // Dropping the accounts first means leftovers from a test that stopped early cannot turn a
    // creation into an 'already exists' question.
    ApagarContas();
  }

  void TearDown() override {
    // The root session is open only when SetUp got past Root(); when it is closed there is no mode
    // to restore and no lock to release.
    if (root_.aberta()) {
      Executar(root_, QStringLiteral("set global sql_mode = ?"), {modoGlobal_});
      ApagarContas();
      // If the lock was never taken, release_lock returns 0 and has no effect.
      Executar(root_, QStringLiteral("select release_lock('tabrivo_teste_contas')"));
      root_.Fechar();
    }
    AmbienteCopia::TearDown();
  }

  void ApagarContas() {
    for (const QString& conta : kContas)
      Executar(root_, QStringLiteral("drop user if exists ") + CitarNome(conta) + QStringLiteral("@'%'"));
  }

  // A new root session opens on each call. The backslash test depends on this: it opens a session
  // after changing the global mode, because a session takes the global mode when it starts.
  static Ligacao Root() {
    const clsLigacaoBD s = DefinicoesServidor();
    QString porta = s.Porta();
    return AbrirLigacao(s.Servidor(), QStringLiteral("mysql"), QStringLiteral("root"), PasswordRoot(), porta);
  }

  // Only the '%' row is counted, so a same-named account on another host does not count.
  bool ExisteConta(const QString& conta) {
    QSqlQuery q = Executar(
        root_, QStringLiteral("select count(*) from mysql.user where user = ? and host = '%'"), {conta});
    return q.next() && q.value(0).toInt() == 1;
  }

  // The password check of the server for conta@'%', read without logging in (from
  // 127.0.0.1 the test server's own 'tabrivo'@'127.0.0.1' would answer instead).
  bool TemPassword(const QString& conta, const QString& password) {
    // The server hashes the candidate with password() and compares it with the stored string. When
    // the account is missing there is no row, next() fails and the result is false.
    QSqlQuery q = Executar(
        root_,
        QStringLiteral(
            "select authentication_string = password(?) from mysql.user where user = ? and host = '%'"),
        {password, conta});
    return q.next() && q.value(0).toInt() == 1;
  }

  // SHOW GRANTS returns one row per grant. The rows are joined with newlines so that later
  // contains checks can match text in any of them.
  QString Privilegios(const QString& conta) {
    QSqlQuery q =
        Executar(root_, QStringLiteral("show grants for ") + CitarNome(conta) + QStringLiteral("@'%'"));
    QStringList r;
    while (q.next()) r << q.value(0).toString();
    return r.join(QLatin1Char('\n'));
  }

  // What a person or a program can do as 'backup': log in over TCP and read any database.
  void EntrarComoBackup(const QString& password) {
    QString porta = definicoes.Porta();
    // The connection goes to the test's database over the settings' host and port, so the login is
    // checked by the server itself.
    Ligacao backup =
        AbrirLigacao(definicoes.Servidor(), basedados, QStringLiteral("backup"), password, porta);
    QSqlQuery q = Executar(backup, QStringLiteral("select current_user()"));
    ASSERT_TRUE(q.next());
    // current_user() names the account the server matched. 'backup@%' proves the '%' account
    // answered and not another 'backup'.
    EXPECT_EQ(q.value(0).toString(), "backup@%");
  }

  // Each account must hold ALL PRIVILEGES on *.* and WITH GRANT OPTION. The password hashes are
  // then compared, and the backup password is finally proved by a real login.
  void VerificarContas(const QString& passwordTabrivo, const QString& passwordBackup) {
    for (const QString& conta : kContas) {
      const QString grants = Privilegios(conta);
      EXPECT_TRUE(grants.contains(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `%1`@`%`").arg(conta)) &&
                  grants.contains(QLatin1String("WITH GRANT OPTION")))
          << grants.toStdString();
    }
    EXPECT_TRUE(TemPassword(QStringLiteral("tabrivo"), passwordTabrivo));
    EXPECT_TRUE(TemPassword(QStringLiteral("backup"), passwordBackup));
    EntrarComoBackup(passwordBackup);
  }

  // What a DBA does by hand (the hash is hex digits: nothing to escape).
  void MudarPasswordComoDba(const QString& conta, const QString& password) {
    // The server computes the hash, so the stored value is exactly what password() gives for this
    // text.
    QSqlQuery hash = Executar(root_, QStringLiteral("select password(?)"), {password});
    ASSERT_TRUE(hash.next());
    // The quoted value is taken as a ready-made hash, which is why the password itself is never
    // put into the SQL.
    Executar(root_, QStringLiteral("set password for ") + CitarNome(conta) + QStringLiteral("@'%' = '") +
                        hash.value(0).toString() + QLatin1Char('\''));
  }

  void EscreverPassword(const QString& ini, const QString& chave, const QString& password) {
    // The settings hold the password encrypted; ContasProduto is expected to return it decrypted,
    // as the settings test checks.
    ASSERT_TRUE(EscreverIni(ini, QStringLiteral("CONTAS"), chave, Encriptar(password)));
  }

  // The accounts are read from FicheiroIni at each call, so a password written just before is
  // used. The root password defaults to the right one, and the access test passes a wrong one.
  ParametrosContas Parametros(const QString& passwordRoot = PasswordRoot()) {
    return {definicoes.Servidor(), passwordRoot, definicoes.Porta(), ContasProduto(FicheiroIni)};
  }

  // The error CriarUtilizadoresMysql raises; empty when it succeeds.
  static QString Erro(const ParametrosContas& p, Interacao& interacao) {
    try {
      CriarUtilizadoresMysql(p, interacao);
    } catch (const ErroTabrivo& e) {
      return e.Descricao();
    }
    return QString();
  }

  Ligacao root_;
  QString modoGlobal_;
};

TEST_F(UtilizadoresMysql, SettingsGiveThePasswordsAndThePlanSaysWhichAreBuiltIn) {
  // Nothing has been written under CONTAS yet, so both accounts carry the built-in passwords.
  const std::vector<ContaServidor> omissao = ContasProduto(FicheiroIni);
  ASSERT_EQ(omissao.size(), 2u);
  EXPECT_EQ(omissao[0].Nome(), "'tabrivo'@'%'");
  EXPECT_EQ(omissao[1].Nome(), "'backup'@'%'");
  EXPECT_EQ(omissao[0].password, Predefinicoes::PasswordBD());
  EXPECT_EQ(omissao[1].password, Predefinicoes::PasswordBackup());
  const QStringList plano = DescreverContas(omissao);
  ASSERT_EQ(plano.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Every plan line must name the account, the host, the privileges, the fact that the password
    // is the built-in one, and the settings key that holds it.
    for (const QString& parte :
         {omissao[i].Nome(), QStringLiteral("qualquer máquina"), QStringLiteral("ALL PRIVILEGES ON *.*"),
          QStringLiteral("WITH GRANT OPTION"), QStringLiteral("password de origem"), omissao[i].chave})
      EXPECT_TRUE(plano[i].contains(parte)) << plano[i].toStdString() << " / " << parte.toStdString();
    // A plan line never shows the password itself.
    EXPECT_FALSE(plano[i].contains(omissao[i].password)) << plano[i].toStdString();
  }

  // Key names in any letter case; a value written back is read back.
  EscreverPassword(FicheiroIni, QStringLiteral("passwordtabrivo"), kPasswordTabrivo);
  // Only 'tabrivo' was written, and under a lower-case key. It now has the written password and is
  // no longer built-in, so only 'backup' still warns.
  std::vector<ContaServidor> lidas = ContasProduto(FicheiroIni);
  EXPECT_EQ(lidas[0].password, kPasswordTabrivo);
  EXPECT_FALSE(lidas[0].PasswordDeOrigem());
  EXPECT_FALSE(DescreverContas(lidas)[0].contains(QStringLiteral("ATENÇÃO")));
  EXPECT_TRUE(DescreverContas(lidas)[1].contains(QStringLiteral("ATENÇÃO")));
  lidas[1].password = kPasswordBackup;
  // The passwords are written back and read again, and the new 'backup' password must come back.
  GuardarPasswordsContas(FicheiroIni, lidas);
  EXPECT_EQ(ContasProduto(FicheiroIni)[1].password, kPasswordBackup);
}

// A built-in password is never set without a yes; refused, nothing is created.
TEST_F(UtilizadoresMysql, BuiltInPasswordIsSetOnlyAfterAYes) {
  // Only 'backup' gets its own password, so the single question must be about 'tabrivo'.
  EscreverPassword(FicheiroIni, QStringLiteral("PasswordBackup"), kPasswordBackup);
  InteracaoTeste nao;
  nao.respostas = {Resposta::Nao};
  EXPECT_TRUE(Erro(Parametros(), nao).contains(QLatin1String("nada foi alterado")))
      << nao.perguntas.join('|').toStdString();
  ASSERT_EQ(nao.perguntas.size(), 1);
  EXPECT_TRUE(nao.perguntas[0].contains(QLatin1String("'tabrivo'@'%'")) &&
              !nao.perguntas[0].contains(QLatin1String("'backup'@'%'")))
      << nao.perguntas[0].toStdString();
  // The answer was No, and not even 'backup', which needed no question, was created. All questions
  // are therefore asked before any account is made.
  for (const QString& conta : kContas) EXPECT_FALSE(ExisteConta(conta)) << conta.toStdString();

  InteracaoTeste sim;
  sim.respostas = {Resposta::Sim};
  // With a Yes, both accounts are made, and 'tabrivo' gets the built-in password.
  const ResultadoContas r = CriarUtilizadoresMysql(Parametros(), sim);
  EXPECT_EQ(r.linhas.size(), 2);
  VerificarContas(Predefinicoes::PasswordBD(), kPasswordBackup);
}

// A second run asks before it changes the password of an account that exists: No keeps
// the one a DBA gave it, Cancel changes nothing at all, Yes sets the settings' one.
TEST_F(UtilizadoresMysql, ExistingAccountKeepsItsPasswordUnlessTheAnswerIsYes) {
  EscreverPassword(FicheiroIni, QStringLiteral("PasswordTabrivo"), kPasswordTabrivo);
  EscreverPassword(FicheiroIni, QStringLiteral("PasswordBackup"), kPasswordBackup);
  InteracaoTeste primeira;
  // Both passwords come from the settings and neither account exists yet, so nothing is asked.
  CriarUtilizadoresMysql(Parametros(), primeira);
  EXPECT_EQ(primeira.perguntas, QStringList());
  VerificarContas(kPasswordTabrivo, kPasswordBackup);

  const QString dba = QStringLiteral("escolhida pelo DBA");
  MudarPasswordComoDba(QStringLiteral("backup"), dba);
  // The DBA changes the 'backup' password and strips its privileges. Later runs then show whether
  // each answer keeps the password, the grants or both.
  Executar(root_, QStringLiteral("revoke all privileges, grant option from 'backup'@'%'"));

  InteracaoTeste cancelar;
  // No for 'tabrivo', then Cancel for 'backup'. The privileges are still missing afterwards, so
  // Cancel undoes even the answer already given.
  cancelar.respostas = {Resposta::Nao, Resposta::Cancelar};
  EXPECT_TRUE(Erro(Parametros(), cancelar).contains(QLatin1String("nada foi alterado")));
  EXPECT_FALSE(Privilegios(QStringLiteral("backup")).contains(QLatin1String("ALL PRIVILEGES")));

  InteracaoTeste manter;
  manter.respostas = {Resposta::Nao, Resposta::Nao};
  // No for both accounts. 'backup' keeps the DBA's password but gets its privileges back, since
  // VerificarContas demands ALL PRIVILEGES, so No keeps only the password.
  const ResultadoContas r = CriarUtilizadoresMysql(Parametros(), manter);
  ASSERT_EQ(manter.perguntas.size(), 2);
  EXPECT_TRUE(manter.perguntas[0].contains(QStringLiteral("'tabrivo'@'%' já existe")));
  EXPECT_TRUE(manter.perguntas[1].contains(QStringLiteral("'backup'@'%' já existe")));
  // value(1) gives an empty text when there are fewer than two lines, so a short result fails the
  // check instead of crashing.
  EXPECT_TRUE(r.linhas.value(1).contains(QLatin1String("password mantida")))
      << r.linhas.join('|').toStdString();
  VerificarContas(kPasswordTabrivo, dba);

  InteracaoTeste mudar;
  // Yes for 'backup' puts back the password from the settings.
  mudar.respostas = {Resposta::Nao, Resposta::Sim};
  CriarUtilizadoresMysql(Parametros(), mudar);
  VerificarContas(kPasswordTabrivo, kPasswordBackup);
}

// The server reads a backslash in a literal as an escape unless NO_BACKSLASH_ESCAPES is
// on; either way the account logs in with the very password given.
TEST_F(UtilizadoresMysql, PasswordsWithBackslashesAreSetExactlyUnderAnySqlMode) {
  EscreverPassword(FicheiroIni, QStringLiteral("PasswordTabrivo"), kPasswordTabrivo);
  for (const bool semEscapes : {false, true}) {
    SCOPED_TRACE(semEscapes ? "NO_BACKSLASH_ESCAPES" : "backslash escapes");
    // The accounts are dropped at the start of each round, so every round creates them from
    // nothing under its own mode.
    ApagarContas();
    QString modo = modoGlobal_;
    if (semEscapes) modo += QStringLiteral(",NO_BACKSLASH_ESCAPES");
    Executar(root_, QStringLiteral("set global sql_mode = ?"), {modo});
    {
      // A new session opens after the global change, so it starts in the chosen mode; the assert
      // below confirms it.
      Ligacao sessao = Root();
      QSqlQuery q = Executar(sessao, QStringLiteral("select @@session.sql_mode"));
      ASSERT_TRUE(q.next());
      ASSERT_EQ(q.value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES")), semEscapes);
      // For each text, LiteralTexto must give a literal that this session reads as the same text
      // as the bound value. This covers a lone backslash and two quotes.
      for (const QString& texto :
           {kPasswordBackup, kPasswordTabrivo, QStringLiteral("\\"), QStringLiteral("''")}) {
        QSqlQuery igual = Executar(
            sessao,
            QStringLiteral("select ") + LiteralTexto(sessao, texto) + QStringLiteral(" = cast(? as char)"),
            {texto});
        ASSERT_TRUE(igual.next());
        EXPECT_EQ(igual.value(0).toInt(), 1) << texto.toStdString();
      }
    }
    ParametrosContas p = Parametros();
    // In a literal the server keeps a backslash before % as two characters, unlike other escapes,
    // so this password tests that case too.
    p.contas[1].password = kPasswordBackup + QStringLiteral("\\%");
    InteracaoTeste interacao;
    CriarUtilizadoresMysql(p, interacao);
    VerificarContas(kPasswordTabrivo, p.contas[1].password);
  }
}

TEST_F(UtilizadoresMysql, WrongRootPasswordReportsAccessDeniedAndGrantsNothing) {
  InteracaoTeste interacao;
  interacao.respostas = {Resposta::Sim};
  // The root login fails before anything is asked. No question is recorded and no account exists
  // afterwards.
  EXPECT_TRUE(Erro(Parametros(QStringLiteral("errada")), interacao).contains(QLatin1String("Access denied")));
  EXPECT_EQ(interacao.perguntas, QStringList());
  for (const QString& conta : kContas) EXPECT_FALSE(ExisteConta(conta)) << conta.toStdString();
}

TEST_F(UtilizadoresMysql, WindowShowsThePlanAndClearsTheRootPasswordAfterUse) {
  EscreverPassword(FicheiroIni, QStringLiteral("PasswordBackup"), kPasswordBackup);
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
  // Only 'backup' has its own password, so only the 'tabrivo' line of the plan carries the
  // warning.
  const QStringList plano = DescreverContas(ContasProduto(FicheiroIni));
  const QString contas = Controlo<QLabel>(janela, "lblContas")->text();
  for (const QString& linha : plano) EXPECT_TRUE(contas.contains(linha)) << contas.toStdString();
  EXPECT_TRUE(plano[0].contains(QStringLiteral("ATENÇÃO")) && !plano[1].contains(QStringLiteral("ATENÇÃO")));
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdOK")->text(), "OK");
  EXPECT_EQ(Controlo<QPushButton>(janela, "cmdCancel")->text(), "Cancel");
  auto* servidor = Controlo<QLineEdit>(janela, "txtServidor");
  auto* password = Controlo<QLineEdit>(janela, "txtPassword");
  auto* porta = Controlo<QLineEdit>(janela, "txtPorta");
  // Server and port start as the connection settings have them, again at each opening.
  EXPECT_EQ(servidor->text(), definicoes.Servidor());
  EXPECT_EQ(password->text(), "");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(porta->text(), definicoes.Porta());
  // These edits are thrown away: showing the window puts back the server and port from the
  // settings.
  servidor->setText(QStringLiteral("outro"));
  porta->setText(QStringLiteral("1"));

  janela.show();
  EXPECT_EQ(servidor->text(), definicoes.Servidor());
  EXPECT_EQ(porta->text(), definicoes.Porta());
  QTest::keyClicks(password, QStringLiteral("errada"));
  // The wrong root password gives exactly one message, the window stays open and the password
  // field is cleared.
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens.at(0).texto.contains(QLatin1String("Access denied")))
      << interacao.mensagens.at(0).texto.toStdString();
  EXPECT_TRUE(janela.isVisible());
  EXPECT_EQ(password->text(), "");

  // The built-in password of 'tabrivo' is asked about, and agreed to.
  password->setText(PasswordRoot());
  interacao.respostas = {Resposta::Sim};
  // With the right root password and a Yes, a second message reports success and the one question
  // is about 'tabrivo'. The window then closes with the field cleared again.
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdOK"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 2);
  EXPECT_EQ(interacao.mensagens.at(1).texto, "Operação efectuada com sucesso.");
  ASSERT_EQ(interacao.perguntas.size(), 1);
  EXPECT_TRUE(interacao.perguntas[0].contains(QLatin1String("'tabrivo'@'%'")));
  EXPECT_FALSE(janela.isVisible());
  EXPECT_EQ(password->text(), "");
  VerificarContas(Predefinicoes::PasswordBD(), kPasswordBackup);
}

TEST_F(UtilizadoresMysql, TabrivoctlTakesEachPasswordFromAFileAndAsksBeforeChangingOne) {
  InstalacaoTeste inst;
  // Each file ends with a newline, and the 'backup' one with CR LF. VerificarContas demands the
  // exact password, so both line endings must be stripped.
  const QString root = inst.Ficheiro(QStringLiteral("root.txt"), PasswordRoot().toUtf8() + "\n");
  const QString tabrivo = inst.Ficheiro(QStringLiteral("tabrivo.txt"), kPasswordTabrivo.toUtf8() + "\n");
  const QString backup = inst.Ficheiro(QStringLiteral("backup.txt"), kPasswordBackup.toUtf8() + "\r\n");
  const QStringList base{QStringLiteral("criar-utilizadores"),
                         QStringLiteral("--servidor"),
                         definicoes.Servidor(),
                         QStringLiteral("--porta"),
                         definicoes.Porta(),
                         QStringLiteral("--root-password-ficheiro"),
                         root};
  const QStringList comFicheiros = base + QStringList{QStringLiteral("--password-tabrivo-ficheiro"), tabrivo,
                                                      QStringLiteral("--password-backup-ficheiro"), backup};

  // Without files the settings' passwords, here the built-in ones: said, and asked about.
  const ResultadoProcesso semSim = inst.CorrerAdmin(base);
  EXPECT_EQ(semSim.codigo, 1) << Relatorio(semSim);
  EXPECT_TRUE(semSim.saida.contains(QStringLiteral("ATENÇÃO"))) << Relatorio(semSim);
  EXPECT_TRUE(semSim.erros.contains(QLatin1String("Pergunta sem resposta"))) << Relatorio(semSim);
  for (const QString& conta : kContas) EXPECT_FALSE(ExisteConta(conta)) << conta.toStdString();

  // --guardar writes the passwords from the files into the installation's settings, as read back
  // below. The output names the file of each password but never the password.
  const ResultadoProcesso r = inst.CorrerAdmin(comFicheiros + QStringList{QStringLiteral("--guardar")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  for (const QString& parte :
       {QStringLiteral("'tabrivo'@'%' (a partir de qualquer máquina)"),
        QStringLiteral("ALL PRIVILEGES ON *.*"), QStringLiteral("a do ficheiro ") + backup,
        QStringLiteral("'backup'@'%': criada")})
    EXPECT_TRUE(r.saida.contains(parte)) << parte.toStdString() << "\n" << Relatorio(r);
  EXPECT_FALSE(r.saida.contains(QStringLiteral("ATENÇÃO"))) << Relatorio(r);
  EXPECT_FALSE(r.saida.contains(kPasswordBackup) || r.erros.contains(kPasswordBackup)) << Relatorio(r);
  EXPECT_TRUE(r.saida.endsWith(QStringLiteral("Operação efectuada com sucesso.\n"))) << Relatorio(r);
  VerificarContas(kPasswordTabrivo, kPasswordBackup);
  const std::vector<ContaServidor> guardadas = ContasProduto(inst.Ini());
  EXPECT_EQ(guardadas[0].password, kPasswordTabrivo);
  EXPECT_EQ(guardadas[1].password, kPasswordBackup);

  // The accounts exist: no answer, nothing changed; --nao keeps; --sim sets again.
  const QString dba = QStringLiteral("escolhida pelo DBA");
  MudarPasswordComoDba(QStringLiteral("backup"), dba);
  // The accounts now exist, so a question is needed. Without --sim or --nao the exit code is 1 and
  // the DBA's password stays.
  const ResultadoProcesso semResposta = inst.CorrerAdmin(comFicheiros);
  EXPECT_EQ(semResposta.codigo, 1) << Relatorio(semResposta);
  EXPECT_TRUE(semResposta.erros.contains(QLatin1String("--sim ou --nao"))) << Relatorio(semResposta);
  EXPECT_TRUE(TemPassword(QStringLiteral("backup"), dba));
  const ResultadoProcesso manter = inst.CorrerAdmin(comFicheiros + QStringList{QStringLiteral("--nao")});
  EXPECT_EQ(manter.codigo, 0) << Relatorio(manter);
  EXPECT_TRUE(TemPassword(QStringLiteral("backup"), dba));
  const ResultadoProcesso mudar = inst.CorrerAdmin(comFicheiros + QStringList{QStringLiteral("--sim")});
  EXPECT_EQ(mudar.codigo, 0) << Relatorio(mudar);
  VerificarContas(kPasswordTabrivo, kPasswordBackup);

  // No terminal to ask on and no file: refused before anything is done.
  const ResultadoProcesso semFicheiro = inst.CorrerAdmin(base.mid(0, 5));
  EXPECT_EQ(semFicheiro.codigo, 2) << Relatorio(semFicheiro);
  EXPECT_TRUE(semFicheiro.erros.contains(QLatin1String("--root-password-ficheiro")))
      << Relatorio(semFicheiro);
}

}  // namespace
